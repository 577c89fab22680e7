// The factory tables built from harmonic formulas, hashed partials, morphs of the basic cycles
// and per-sample waveshapes. The expected spectra and shapes are worked out here in double
// precision straight from each table's formula, so they only share the hashes and the formant
// weights with the library (both pinned by their own tests).

#include "wt/factory/factory.h"
#include "dsp/wt/factory/factory_table_cache.h"
#include "wt/fft.h"

#include "zembrik_dsp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <cstring>
#include <numbers>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

using namespace zembrik::dsp;
using zembrik::test::factoryTable;

namespace {

constexpr double kPi = std::numbers::pi;

const Cycle& frame(std::string_view name, int f)
{
    const RawWavetable* generated = factoryTable(name);
    EXPECT_NE(generated, nullptr) << name;
    static const Cycle kSilence(kCycleLength, 0.0f);
    if (generated == nullptr || f >= static_cast<int>(generated->frames.size()))
        return kSilence;
    return generated->frames[static_cast<size_t>(f)];
}

double saw_sign_of(int k) { return k % 2 == 1 ? 1.0 : -1.0; }
double triangle_sign_of(int k) { return k % 4 == 1 ? 1.0 : -1.0; }
double low_pass(int k, double corner) { return 1.0 / ((k / corner) * (k / corner) + 1.0); }
double unit_hash(int k, int seed)
{
    return hash_unit(static_cast<uint32_t>(k), static_cast<uint32_t>(seed));
}
double signed_hash(int k, int seed)
{
    return hash_signed(static_cast<uint32_t>(k), static_cast<uint32_t>(seed));
}

// Bins 0..1024 of a cycle. A harmonic a · sin(2π(k·n/2048 + φ)) reads 1024 · a · (sin 2πφ −
// i cos 2πφ) at bin k.
std::vector<std::complex<double>> spectrumOf(const Cycle& cycle)
{
    static CycleFft fft;
    std::vector<float> bins(kSpectrumFloats);
    fft_forward(fft, cycle.data(), bins.data());
    std::vector<std::complex<double>> spectrum(kSpectrumBins);
    for (size_t k = 0; k < kSpectrumBins; ++k)
        spectrum[k] = {bins[2 * k], bins[2 * k + 1]};
    return spectrum;
}

// The harmonics whose level reaches a thousandth of the strongest one.
std::set<int> harmonicSet(const Cycle& cycle)
{
    const auto spectrum = spectrumOf(cycle);
    double strongest = 0.0;
    for (const auto& bin : spectrum)
        strongest = std::max(strongest, std::abs(bin));
    std::set<int> harmonics;
    for (int k = 0; k < kSpectrumBins; ++k) {
        if (std::abs(spectrum[static_cast<size_t>(k)]) > 1e-3 * strongest)
            harmonics.insert(k);
    }
    return harmonics;
}

struct ExpectedPartial {
    double amplitude = 0.0;
    double phase = 0.0;  // cycles
};

// A table whose every frame is a partial list given by a closed formula: harmonic k of frame
// f at position t = f / 31.
struct HarmonicRecipe {
    std::string_view name;
    int count;
    ExpectedPartial (*partial)(int k, int f, double t);
};

const HarmonicRecipe kHarmonicRecipes[] = {
    {"SINE", 1, [](int, int, double) { return ExpectedPartial{1.0}; }},
    {"THIRD", 512, [](int k, int, double t) {
         double a = saw_sign_of(k) / k;
         if (k % 3 == 0)
             a += saw_sign_of(k / 3) / (k / 3) * (2.0 * t);
         return ExpectedPartial{a};
     }},
    {"TRI SAW", 512, [](int k, int, double t) {
         double a = saw_sign_of(k) / k * t;
         if (k % 2 == 1)
             a += 3.0 * triangle_sign_of(k) / (double(k) * k) * (1.0 - t);
         return ExpectedPartial{a};
     }},
    {"TRIANGLE", 512, [](int k, int, double t) {
         const double corner = std::max(1.0, 500.0 * t + 8.0);
         if (k % 2 == 0)
             return ExpectedPartial{};
         return ExpectedPartial{low_pass(k, corner) * triangle_sign_of(k) / (double(k) * k)};
     }},
    {"BRIGHT SAW", 512, [](int k, int, double t) {
         return ExpectedPartial{(std::min(k / 40.0, 1.0) * 3.0 * t + 1.0) * saw_sign_of(k) / k};
     }},
    {"WARM SQUARE", 512, [](int k, int, double t) {
         const double corner = std::max(1.0, 40.0 * t * t + 2.0);
         return ExpectedPartial{k % 2 == 1 ? low_pass(k, corner) / k : 0.0};
     }},
    {"DISPERSE", 256, [](int k, int, double t) {
         return ExpectedPartial{saw_sign_of(k) / k, double(k) * k * 0.002 * t};
     }},
    {"MODEM", 64, [](int k, int, double t) {
         const int c = static_cast<int>(std::floor(10.0 * t)) + 1;
         const double a = k == 1 ? 1.0 : (k % c == 0 ? 1.0 / std::sqrt(k) : 0.0);
         return ExpectedPartial{a, 0.37 * k};
     }},
    {"BELL", 64, [](int k, int, double t) {
         constexpr int kBell[] = {1, 3, 5, 8, 12, 17, 23, 31};
         for (int j = 0; j < 8; ++j) {
             if (kBell[j] == k)
                 return ExpectedPartial{std::clamp(8.0 * t - j + 1.0, 0.0, 1.0) / std::sqrt(k)};
         }
         return ExpectedPartial{};
     }},
    {"HUM", 200, [](int k, int, double t) {
         const auto F1 = static_cast<float>(50.0 * t + 250.0);
         const auto F2 = static_cast<float>(200.0 * t + 1000.0);
         const auto F3 = static_cast<float>(200.0 * t + 2200.0);
         const double corner = std::max(1.0, 20.0 * t + 10.0);
         return ExpectedPartial{formant_amplitude(k, F1, F2, F3) * low_pass(k, corner)};
     }},
    {"AIR", 256, [](int k, int f, double) {
         return ExpectedPartial{(unit_hash(k, f + 11) * 0.7 + 0.3) / std::sqrt(k), unit_hash(k, f + 99)};
     }},
    {"DIGITAL", 128, [](int k, int, double t) {
         if (k % 2 == 0)
             return ExpectedPartial{};
         return ExpectedPartial{std::pow(1.0 / k, 1.4 - 0.9 * t), unit_hash(k, 3) * t};
     }},
    {"RANDOM", 64, [](int k, int, double t) {
         const double x = 7.0 * t;
         const int m = static_cast<int>(std::floor(x));
         const double ua = 0.5 * signed_hash(k, m) + 0.5;
         const double ub = 0.5 * signed_hash(k, m + 1) + 0.5;
         return ExpectedPartial{((ub - ua) * (x - m) + ua) / std::sqrt(k)};
     }},
    {"NOISE", 256, [](int k, int f, double) {
         return ExpectedPartial{(0.5 * signed_hash(k, f) + 0.5) / std::pow(k, 0.3), signed_hash(k + 300, f)};
     }},
    {"PULSE", 512, [](int k, int f, double) {
         const double w = 0.46 * f / 31.0 + 0.04;
         return ExpectedPartial{2.0 * std::sin(k * kPi * w) / k, 0.25 - k * 0.5 * w};
     }},
};

// A table evaluated sample by sample at x = n / 2048 in frame f (position t), before
// normalisation.
struct ShapeRecipe {
    std::string_view name;
    double (*sample)(double x, double t);
    int allowedMisses;  // per frame: samples on a jump or a rounding edge may land either side
};

double saw(double y) { return 2.0 * (y - std::floor(y)) - 1.0; }
double quantized(double x, double levels)
{
    return std::round(std::sin(2.0 * kPi * x) * levels * 0.5) / (levels * 0.5);
}

const ShapeRecipe kShapeRecipes[] = {
    {"RING", [](double x, double t) {
         const double ratio = std::floor(7.0 * t) + 1.0;
         return std::sin(2.0 * kPi * x) * std::cos(2.0 * kPi * ratio * x);
     }, 0},
    {"COMB", [](double x, double t) { return saw(x) - saw(x + (1.0 - t) * 0.5 + 0.02); }, 2},
    {"BITS", [](double x, double t) { return quantized(x, std::exp2(7.0 * t + 1.0)); }, 2},
    {"STAIRS", [](double x, double t) { return quantized(x, 62.0 * t * t + 2.0); }, 2},
    {"SYNC", [](double x, double t) {
         return (0.5 - 0.5 * std::cos(2.0 * kPi * x)) * std::sin(2.0 * kPi * (5.0 * t + 1.0) * x);
     }, 0},
    {"REESE", [](double x, double t) { return saw(x + 0.02 + 0.46 * t) + saw(x); }, 2},
    {"GROWL", [](double x, double t) {
         const double drive = (5.0 * t + 1.0) * kPi / 2.0;
         return std::sin((0.3 * std::sin(4.0 * kPi * x) + std::sin(2.0 * kPi * x)) * drive);
     }, 0},
    {"PHASE DIST", [](double x, double t) {
         const double e = 6.0 * t + 1.0;
         const double p = x < 0.5 ? 0.5 * std::pow(2.0 * x, e) : 1.0 - 0.5 * std::pow(2.0 * (1.0 - x), e);
         return std::sin(2.0 * kPi * p);
     }, 0},
    {"FOLD BASS", [](double x, double t) {
         double y = std::sin(2.0 * kPi * x) * (2.5 * t + 1.0);
         while (y > 1.0 || y < -1.0)
             y = y > 1.0 ? 2.0 - y : -2.0 - y;
         return y;
     }, 0},
};

} // namespace

TEST(FactoryPartialsAndWaveshapes, HarmonicLevelsAndPhasesFollowTheRecipes)
{
    for (const HarmonicRecipe& recipe : kHarmonicRecipes) {
        for (int f = 0; f < kFactoryFrames; ++f) {
            SCOPED_TRACE(std::string(recipe.name) + " frame " + std::to_string(f));
            std::vector<std::complex<double>> expected(kSpectrumBins);
            for (int k = 1; k <= recipe.count; ++k) {
                const ExpectedPartial p = recipe.partial(k, f, f / 31.0);
                const double angle = 2.0 * kPi * p.phase;
                expected[static_cast<size_t>(k)] = 1024.0 * p.amplitude * std::complex<double>(std::sin(angle), -std::cos(angle));
            }
            const auto measured = spectrumOf(frame(recipe.name, f));
            // The frame was normalised: find its scale by least squares, then every bin
            // (including DC and everything above the list) must match the formula.
            double cross = 0.0, energy = 0.0, strongest = 0.0;
            for (size_t k = 0; k < kSpectrumBins; ++k) {
                cross += std::real(std::conj(expected[k]) * measured[k]);
                energy += std::norm(expected[k]);
            }
            const double scale = cross / energy;
            ASSERT_GT(scale, 0.0);
            for (const auto& bin : expected)
                strongest = std::max(strongest, std::abs(bin) * scale);
            double worst = 0.0;
            size_t worstBin = 0;
            for (size_t k = 0; k < kSpectrumBins; ++k) {
                const double error = std::abs(measured[k] - scale * expected[k]);
                if (error > worst) {
                    worst = error;
                    worstBin = k;
                }
            }
            EXPECT_LT(worst, 1e-4 * strongest) << "worst at harmonic " << worstBin;
        }
    }
}

TEST(FactoryPartialsAndWaveshapes, SparseSetsHoldExactlyTheirHarmonics)
{
    std::set<int> all64;
    for (int k = 1; k <= 64; ++k)
        all64.insert(k);
    struct Case {
        std::string_view name;
        int frame;
        std::set<int> harmonics;
    };
    const Case cases[] = {
        {"MODEM", 0, all64},
        {"MODEM", 31, {1, 11, 22, 33, 44, 55}},
        {"BELL", 0, {1}},
        {"BELL", 31, {1, 3, 5, 8, 12, 17, 23, 31}},
        {"RING", 0, {2}},     // sin(x) · cos(x) at ratio 1
        {"RING", 31, {7, 9}}, // ratio 8: the sum and difference tones
        {"SINE", 17, {1}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(harmonicSet(frame(c.name, c.frame)), c.harmonics) << c.name << " frame " << c.frame;

    // At frame 31 every sounding MODEM harmonic stands at 1 / sqrt(k) of the fundamental.
    const auto modem = spectrumOf(frame("MODEM", 31));
    for (const size_t k : {11u, 22u, 33u, 44u, 55u})
        EXPECT_NEAR(std::abs(modem[k]) / std::abs(modem[1]), 1.0 / std::sqrt(k), 1e-5) << k;
}

TEST(FactoryPartialsAndWaveshapes, WaveshapesFollowTheirFormulas)
{
    for (const ShapeRecipe& recipe : kShapeRecipes) {
        for (int f = 0; f < kFactoryFrames; ++f) {
            SCOPED_TRACE(std::string(recipe.name) + " frame " + std::to_string(f));
            std::vector<double> expected(kCycleLength);
            double peak = 1e-6;
            for (size_t n = 0; n < kCycleLength; ++n) {
                expected[n] = recipe.sample(n / 2048.0, f / 31.0);
                peak = std::max(peak, std::fabs(expected[n]));
            }
            const Cycle& actual = frame(recipe.name, f);
            int misses = 0;
            int firstMiss = -1;
            for (int n = 0; n < kCycleLength; ++n) {
                if (std::fabs(actual[static_cast<size_t>(n)] - expected[static_cast<size_t>(n)] / peak) > 2e-5) {
                    ++misses;
                    if (firstMiss < 0)
                        firstMiss = n;
                }
            }
            EXPECT_LE(misses, recipe.allowedMisses)
                << "first at sample " << firstMiss << ": " << actual[static_cast<size_t>(std::max(firstMiss, 0))]
                << " instead of " << expected[static_cast<size_t>(std::max(firstMiss, 0))] / peak;
        }
    }
}

TEST(FactoryPartialsAndWaveshapes, ShapesAndPulseStartAndEndOnTheirBasicCycles)
{
    // SHAPES frame 0 is the sine cycle itself, neither normalised nor changed.
    const Cycle sine = sine_cycle();
    EXPECT_EQ(std::memcmp(frame("SHAPES", 0).data(), sine.data(), sine.size() * sizeof(float)), 0);
    for (int f = 0; f < kFactoryFrames; ++f)
        EXPECT_EQ(frame("SINE", f), sine) << "SINE frame " << f;

    Cycle narrowPulse = pulse_cycle(0.15f);
    normalize_peak(narrowPulse);
    Cycle widestPulse = pulse_cycle(0.5f);
    normalize_peak(widestPulse);
    Cycle narrowestPulse = pulse_cycle(0.04f);
    normalize_peak(narrowestPulse);
    for (size_t n = 0; n < kCycleLength; ++n) {
        ASSERT_NEAR(frame("SHAPES", 31)[n], narrowPulse[n], 1e-6f) << n;
        ASSERT_NEAR(frame("PULSE", 31)[n], widestPulse[n], 1e-6f) << n;
        ASSERT_NEAR(frame("PULSE", 0)[n], narrowestPulse[n], 1e-6f) << n;
    }

    // Between two shapes a frame is their crossfade, not renormalised. Of the shapes around
    // frames 8 and 16 only the saw has even harmonics: frame 8 sits 1/31 of the way from the
    // triangle to the saw, frame 16 2/31 of the way from the saw to the square.
    Cycle saw = saw_cycle();
    normalize_peak(saw);
    const auto sawSpectrum = spectrumOf(saw);
    const auto shapes8 = spectrumOf(frame("SHAPES", 8));
    const auto shapes16 = spectrumOf(frame("SHAPES", 16));
    for (const size_t k : {2u, 4u, 10u, 100u}) {
        EXPECT_NEAR(std::abs(shapes8[k]) / std::abs(sawSpectrum[k]), 1.0 / 31.0, 1e-4) << k;
        EXPECT_NEAR(std::abs(shapes16[k]) / std::abs(sawSpectrum[k]), 29.0 / 31.0, 1e-4) << k;
    }
}

TEST(FactoryPartialsAndWaveshapes, WaveshapeLandmarks)
{
    for (int f = 0; f < kFactoryFrames; ++f)
        EXPECT_EQ(frame("SYNC", f)[0], 0.0f) << "SYNC frame " << f;
    for (int f = 1; f <= 4; ++f)
        EXPECT_EQ(frame("RING", f), frame("RING", 0)) << "RING frame " << f;
    EXPECT_NE(frame("RING", 5), frame("RING", 0));

    // Exponent 1 leaves the sine plain; the fold starts only above a drive of 1.
    const Cycle sine = sine_cycle();
    for (size_t n = 0; n < kCycleLength; ++n) {
        ASSERT_NEAR(frame("PHASE DIST", 0)[n], sine[n], 1e-6f) << n;
        ASSERT_NEAR(frame("FOLD BASS", 0)[n], sine[n], 1e-6f) << n;
    }
    // At frame 31 the sine's crest (3.5) is folded twice: to -1.5, then to -0.5.
    EXPECT_NEAR(frame("FOLD BASS", 31)[512], -0.5f, 5e-3f);  // over a peak sample just below 1
    EXPECT_NEAR(frame("FOLD BASS", 31)[1536], 0.5f, 5e-3f);

    // Quantised sines: 2 levels give -1, 0 and 1; 256 and 64 levels give steps of 1/128 and
    // 1/32 over the whole range.
    struct Levels {
        std::string_view name;
        int frame;
        float step;
        std::size_t distinct;
    };
    for (const Levels& c : {Levels{"BITS", 0, 1.0f, 3}, Levels{"STAIRS", 0, 1.0f, 3},
                            Levels{"BITS", 31, 1.0f / 128.0f, 257}, Levels{"STAIRS", 31, 1.0f / 32.0f, 65}}) {
        std::set<float> values;
        for (float sample : frame(c.name, c.frame)) {
            values.insert(sample);
            EXPECT_EQ(std::round(sample / c.step) * c.step, sample) << c.name << " frame " << c.frame;
        }
        EXPECT_EQ(values.size(), c.distinct) << c.name << " frame " << c.frame;
    }

    // COMB is a rectangle: two levels, the upper one held for the fraction d of the cycle.
    for (int f : {0, 31}) {
        const double d = (1.0 - f / 31.0) * 0.5 + 0.02;
        const Cycle& comb = frame("COMB", f);
        const float top = *std::max_element(comb.begin(), comb.end());
        const auto high = std::count_if(comb.begin(), comb.end(), [top](float s) { return s > top - 1e-5f; });
        EXPECT_NEAR(static_cast<double>(high) / kCycleLength, d, 1.0 / kCycleLength) << "COMB frame " << f;
    }
}
