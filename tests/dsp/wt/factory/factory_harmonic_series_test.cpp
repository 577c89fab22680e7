// The harmonic factory tables: low-passed saws and squares, closed formulas, sparse sets that
// fade in and the hashed SPARKS spectrum, taken from the shared table cache; the spectra are
// read back with the cycle transform.

#include "wt/factory/factory.h"
#include "wt/factory/factory_hash.h"
#include "wt/factory/factory_helpers.h"
#include "dsp/wt/factory/factory_table_cache.h"
#include "wt/fft.h"
#include "zembrik_dsp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <numbers>
#include <set>
#include <string>
#include <string_view>
#include <vector>

using namespace zembrik::dsp;
using zembrik::test::factoryTable;

namespace {

// The index of the final frame, 31 for the 32 frames the catalogue tests require; the messages
// below call it "frame 31".
constexpr int kLastFrame = kFactoryFrames - 1;

// A harmonic counts as present above this amplitude (the cycles peak at 1). The rounding of
// the single-precision phases leaves absent harmonics near 1e-7; the quietest harmonic these
// checks look for is near 1e-3.
constexpr double kPresent = 1e-5;

// Returns a frame from the shared table cache. A missing table is reported as a failure, but the
// test goes on. A missing table or an index past the last frame yields a static all-zero cycle, so
// the caller still gets a valid cycle to transform. That cycle then reads back as silence.
const Cycle& frame(std::string_view name, int f)
{
    const RawWavetable* generated = factoryTable(name);
    EXPECT_NE(generated, nullptr) << name;
    static const Cycle silence(kCycleLength, 0.0f);
    if (generated == nullptr || f >= static_cast<int>(generated->frames.size()))
        return silence;
    return generated->frames[static_cast<std::size_t>(f)];
}

// Harmonic k of a cycle as a sine partial: amplitude, and phase in cycles (0..1) such that
// the partial is amplitude * sin(2 * pi * (k * n / 2048 + phase)).
class Spectrum {
public:
    explicit Spectrum(const Cycle& cycle)
    {
        // One transform object is shared by every Spectrum built in the process. bins_ receives
        // the interleaved real and imaginary parts of each bin.
        static CycleFft fft;
        fft_forward(fft, cycle.data(), bins_.data());
    }

    // Dividing the bin magnitude by N / 2 gives a sine partial back at its own amplitude. A
    // partial of amplitude 1 has magnitude N / 2 and reads back as 1.0.
    double amplitude(int k) const { return std::hypot(re(k), im(k)) / (kCycleLength / 2); }

    // By the rule below, bin k = (N / 2) * a * (sin 2*pi*phase - i cos 2*pi*phase). So re follows
    // the sine and -im follows the cosine, and atan2(re, -im) gives 2*pi*phase.
    double phase(int k) const
    {
        // A sine partial lands on bin k as (N / 2) * amplitude * (-i) * e^(i * 2 * pi * phase).
        const double turns = std::atan2(re(k), -im(k)) / (2.0 * std::numbers::pi);
        // atan2 gives -0.5..0.5 turns, so this wraps the result into 0..1. For example, -0.25
        // becomes 0.75.
        return turns - std::floor(turns);
    }

    std::set<int> present(int highest) const
    {
        std::set<int> harmonics;
        // Starts at 1 so the DC bin never counts. The highest harmonic is included.
        for (int k = 1; k <= highest; ++k)
            if (amplitude(k) > kPresent)
                harmonics.insert(k);
        return harmonics;
    }

    double loudestEven() const
    {
        double loudest = 0.0;
        // Covers every even harmonic from 2 to the last bin and returns 0 when there are none. The
        // odd-only tables are judged on this single value.
        for (int k = 2; k < kSpectrumBins; k += 2)
            loudest = std::max(loudest, amplitude(k));
        return loudest;
    }

private:
    // Bin k sits at floats 2k (real) and 2k + 1 (imaginary) of bins_.
    double re(int k) const { return bins_[static_cast<std::size_t>(2 * k)]; }
    double im(int k) const { return bins_[static_cast<std::size_t>(2 * k + 1)]; }
    std::array<float, kSpectrumFloats> bins_{};
};

// The fatal assertions return only from this helper. The first sample off by more than 1e-6 ends
// this cycle's comparison, but the calling test continues.
void expectCyclesNear(const Cycle& actual, const Cycle& expected, std::string_view what)
{
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (std::size_t n = 0; n < actual.size(); ++n)
        ASSERT_NEAR(actual[n], expected[n], 1e-6) << what << ", sample " << n;
}

// The cycle is taken by value, so normalize_peak scales a local copy. That copy matches the
// peak-normalised frames the recipes produce.
Cycle normalised(Cycle cycle)
{
    normalize_peak(cycle);
    return cycle;
}

// The recipes' own formulas, in double precision, for the expected spectra.
double position(int f) { return f / 31.0; }
// Equals 0.5 at the corner and falls off with the square of k. For k = 8 and corner 8 it gives
// 0.5; for k = 1 and corner 8 it gives 64/65.
double lowPass(int k, double corner) { return 1.0 / ((k / corner) * (k / corner) + 1.0); }
double hashed(int k, int seed)
{
    // Uses the same hash and seed as the recipes, so expected levels and phases match harmonic for
    // harmonic.
    return hash_signed(static_cast<uint32_t>(k), static_cast<uint32_t>(seed));
}
// Wraps a phase into 0..1, so -0.3 becomes 0.7 and 1.95 becomes 0.95.
double fractionOfCycle(double phase) { return phase - std::floor(phase); }

} // namespace

TEST(FactoryHarmonicSeries, FirstFrameIsThePlainSine)
{
    const Cycle sine = sine_cycle();
    for (std::string_view name : {"SOFT", "HARMONICS", "ROUND", "ORGAN", "GLASS", "SUB"})
        expectCyclesNear(frame(name, 0), sine, name);
}

TEST(FactoryHarmonicSeries, SawSquareRunsFromTheSawSeriesToTheSquareSeries)
{
    expectCyclesNear(frame("SAW SQUARE", 0), normalised(saw_cycle()), "frame 0");
    expectCyclesNear(frame("SAW SQUARE", kLastFrame), normalised(square_cycle()), "frame 31");
}

TEST(FactoryHarmonicSeries, SquaresHoldNoEvenHarmonic)
{
    // Beyond having no even harmonics, each frame must carry a third harmonic. A plain sine or a
    // silent frame therefore fails.
    for (std::string_view name : {"SQUARE", "SQUARE BASS", "HARD"}) {
        for (int f = 0; f < kFactoryFrames; ++f) {
            const Spectrum spectrum(frame(name, f));
            EXPECT_LT(spectrum.loudestEven(), kPresent) << name << ", frame " << f;
            EXPECT_GT(spectrum.amplitude(3), kPresent) << name << ", frame " << f;
        }
    }
    // HOLLOW's even harmonics and BREATH's noise floor grow in from nothing.
    for (std::string_view name : {"HOLLOW", "BREATH"}) {
        EXPECT_LT(Spectrum(frame(name, 0)).loudestEven(), kPresent) << name;
        EXPECT_GT(Spectrum(frame(name, kLastFrame)).loudestEven(), 1e-4) << name;
    }
}

TEST(FactoryHarmonicSeries, SoftAndHarmonicsAddOneHarmonicPerFrame)
{
    for (std::string_view name : {"HARMONICS", "SOFT"}) {
        for (int f = 0; f < kFactoryFrames; ++f) {
            std::set<int> expected;
            // Frame f must hold exactly harmonics 1 to f + 1: frame 0 only the fundamental, frame
            // 31 harmonics 1 to 32. Any extra harmonic in the spectrum fails the comparison.
            for (int k = 1; k <= f + 1; ++k)
                expected.insert(k);
            EXPECT_EQ(Spectrum(frame(name, f)).present(kSpectrumBins - 1), expected)
                << name << ", frame " << f;
        }
    }
}

TEST(FactoryHarmonicSeries, SparksDrawsADifferentSparseSetInEveryFrame)
{
    std::vector<std::set<int>> sets;
    for (int f = 0; f < kFactoryFrames; ++f) {
        sets.push_back(Spectrum(frame("SPARKS", f)).present(kSpectrumBins - 1));
        EXPECT_GE(sets.back().size(), 7u) << "frame " << f;
        EXPECT_LE(sets.back().size(), 20u) << "frame " << f;
        // The fundamental is present only in frames 19 and 26. That is why the level checks for
        // SPARKS measure against another harmonic.
        EXPECT_EQ(sets.back().contains(1), f == 19 || f == 26) << "frame " << f;
    }
    EXPECT_EQ(sets[0], (std::set<int>{16, 18, 24, 29, 39, 40, 48, 65, 86, 98, 114, 119, 126}));
    EXPECT_EQ(sets[kLastFrame], (std::set<int>{25, 29, 42, 48, 54, 59, 66, 67, 68, 80, 119}));
    // The set of sets keeps as many entries as there are frames, so no two frames share a harmonic
    // set.
    EXPECT_EQ(std::set<std::set<int>>(sets.begin(), sets.end()).size(), sets.size());
}

TEST(FactoryHarmonicSeries, SparseSetsSoundOnlyTheirHarmonics)
{
    EXPECT_EQ(Spectrum(frame("SHIMMER", 0)).present(kSpectrumBins - 1),
              (std::set<int>{1, 3, 6, 10, 11, 16, 17, 21, 24, 26, 31}));
    EXPECT_EQ(Spectrum(frame("ORGAN", kLastFrame)).present(kSpectrumBins - 1),
              (std::set<int>{1, 2, 3, 4, 6, 8, 10, 12, 16}));
    EXPECT_EQ(Spectrum(frame("GLASS", kLastFrame)).present(kSpectrumBins - 1),
              (std::set<int>{1, 3, 7, 11, 13, 17, 19, 23, 29, 31, 37, 41, 43, 47, 53, 59}));
    for (int f = 0; f < kFactoryFrames; ++f) {
        const std::set<int> metal = Spectrum(frame("METAL", f)).present(kSpectrumBins - 1);
        for (int silent : {2, 4, 8, 10, 14, 16})
            EXPECT_FALSE(metal.contains(silent)) << "METAL frame " << f << ", harmonic " << silent;
        EXPECT_TRUE(metal.contains(6)) << "METAL frame " << f;
    }
}

TEST(FactoryHarmonicSeries, WideShiftsEveryHarmonicButTheMultiplesOfSeven)
{
    for (int f = 0; f < kFactoryFrames; ++f) {
        const Spectrum spectrum(frame("WIDE", f));
        const double b = position(f) * 0.5;
        for (int k = 1; k <= 128; ++k) {
            // The even harmonics of a saw are negative: half a cycle on top of their shift.
            const double sign = k % 2 == 0 ? 0.5 : 0.0;
            // Multiples of seven have k * k % 7 == 0 and stay unshifted. At frame 31 (b = 0.5), k
            // = 5 gives 25 % 7 = 4 and a shift of 4 * 0.5 / 7 = 2/7.
            const double expected = fractionOfCycle((k * k % 7) * b / 7.0 + sign);
            double error = spectrum.phase(k) - expected;
            // Compares phases on the circle. An error of 0.99994 rounds to 1 and becomes -0.00006.
            error -= std::round(error);
            ASSERT_NEAR(error, 0.0, 1e-4) << "frame " << f << ", harmonic " << k;
        }
    }
}

// Harmonic levels and phases at chosen points of each table, against the recipes' formulas
// in double precision. A level is the amplitude of harmonic k over that of harmonic `ref`,
// so the peak normalisation drops out.
TEST(FactoryHarmonicSeries, HarmonicLevelsAndPhasesFollowTheRecipes)
{
    // ref is the harmonic that level is measured against, usually 1. A phase left at NaN skips the
    // phase check.
    struct Point {
        std::string_view name;
        int frame;
        int k;
        int ref;
        double level;
        double phase = NAN;  // in cycles; NaN: not checked
    };
    const double t10 = position(10);
    const double t15 = position(15);
    const double t16 = position(16);
    // A saw partial of 1/k shaped by the low-pass. For SAW frame 0, k = 8 gives 0.5 / 8 = 0.0625,
    // and over the fundamental's 64/65 that is about 0.0635.
    const auto sawCorner = [](int k, double c) { return lowPass(k, c) / k; };
    const auto metal = [](int k, double c) {
        return lowPass(k, c) * (hashed(k, 23) * 0.4 + 0.6) / std::pow(k, 0.6);
    };
    // The corner grows with the square of the position. At frame 15 (t = 15/31, about 0.484) it is
    // about 14.05 + 3 = 17.05.
    const double softSawCorner = (t15 * 60.0) * t15 + 3.0;
    // A raised cosine that takes the corner from 1 at frame 0 up to 31. At frame 15 it is about
    // 0.997 * 30 + 1, roughly 30.9.
    const double wobbleCorner = (0.5 - std::cos(t15 * 2.0 * std::numbers::pi) * 0.5) * 30.0 + 1.0;
    // The fundamental's level at frame 31. ln(1/121) squared is about 23.0, so the exponential is
    // near e^-69 and the value is essentially the 0.01 floor. Harmonic 121 is then expected at
    // about 0.0083 / 0.01, roughly 0.83 of it.
    const double sweepBump = [] {
        const double ln = std::log(1.0 / 121.0);
        return 0.01 + std::exp(ln * ln * -3.0);
    }();
    // 12/31 * 8 is about 3.10, so harmonic 6 of ORGAN frame 12 is expected at about 0.097 * 0.7,
    // roughly 0.068.
    const double organDrive = position(12) * 8.0;
    // 16/31 * 15 is about 7.74, so GLASS harmonic 29 of frame 16 is expected at about 0.74 /
    // sqrt(29), roughly 0.138.
    const double glassDrive = t16 * 15.0;
    // Harmonic 62 is even, so in the last BREATH frame it sounds only through this hashed floor.
    // Its expected level is this floor alone over the fundamental.
    const double breathFloor = (hashed(62, 17) * 0.5 + 0.5) * 0.002;

    const Point points[] = {
        {"SAW", 0, 8, 1, sawCorner(8, 8.0) / lowPass(1, 8.0)},
        {"SAW", 31, 400, 1, sawCorner(400, 508.0) / lowPass(1, 508.0)},
        {"SOFT SAW", 15, 10, 1, sawCorner(10, softSawCorner) / lowPass(1, softSawCorner)},
        {"SOFT SAW", 31, 63, 1, sawCorner(63, 63.0) / lowPass(1, 63.0)},
        {"WOBBLE", 0, 4, 1, sawCorner(4, 1.0) / lowPass(1, 1.0)},
        {"WOBBLE", 15, 20, 1, sawCorner(20, wobbleCorner) / lowPass(1, wobbleCorner)},
        {"DEEP", 31, 5, 1, sawCorner(5, 7.5) / lowPass(1, 7.5)},
        {"PUNCH", 0, 2, 1, sawCorner(2, 4.0) / (lowPass(1, 4.0) * 2.0)},
        {"PUNCH", 31, 50, 1, sawCorner(50, 104.0) / (lowPass(1, 104.0) * 2.0)},
        {"WIDE", 31, 60, 1, sawCorner(60, 60.0) / lowPass(1, 60.0), 1.0 / 7.0 + 0.5},
        {"WIDE", 31, 5, 1, sawCorner(5, 60.0) / lowPass(1, 60.0), 2.0 / 7.0},
        {"SQUARE", 0, 9, 1, sawCorner(9, 8.0) / lowPass(1, 8.0)},
        {"SQUARE", 31, 301, 1, sawCorner(301, 508.0) / lowPass(1, 508.0)},
        {"SQUARE BASS", 31, 13, 1, sawCorner(13, 13.5) / lowPass(1, 13.5)},
        {"HARD", 31, 63, 1, sawCorner(63, 126.0) / lowPass(1, 126.0),
         fractionOfCycle(hashed(63, 7))},
        {"HARD", 15, 5, 1, sawCorner(5, t15 * 120.0 + 6.0) / lowPass(1, t15 * 120.0 + 6.0),
         fractionOfCycle(hashed(5, 7) * t15)},
        {"HOLLOW", 31, 2, 1, 0.05 / 2.0 / lowPass(1, 43.0)},
        {"HOLLOW", 31, 21, 1, sawCorner(21, 43.0) / lowPass(1, 43.0)},
        {"BREATH", 31, 61, 1,
         (sawCorner(61, 24.0) + (hashed(61, 17) * 0.5 + 0.5) * 0.002) / lowPass(1, 24.0),
         fractionOfCycle(hashed(61, 19))},
        {"BREATH", 31, 62, 1, breathFloor / lowPass(1, 24.0), fractionOfCycle(hashed(62, 19))},
        {"BREATH", 31, 59, 1, sawCorner(59, 24.0) / lowPass(1, 24.0), 0.0},
        {"SAW SQUARE", 10, 2, 1, (1.0 - t10) / 2.0},
        {"SAW SQUARE", 10, 3, 1, 1.0 / 3.0},
        {"SWEEP", 0, 2, 1, (0.01 + std::exp(std::log(2.0) * std::log(2.0) * -3.0)) / 2.0 / 1.01},
        {"SWEEP", 31, 121, 1, 1.01 / 121.0 / sweepBump},
        {"SAW STACK", 31, 4, 1, 0.25},
        {"SAW STACK", 31, 8, 1, 0.875},
        {"SAW STACK", 8, 4, 1, 0.25 + position(8) * 2.0 / 2.0},
        {"SUB", 31, 2, 1, 0.5},
        {"SUB", 10, 3, 1, (t10 * 0.15) * t10},
        {"ROUND", 31, 3, 1, 4.0 / 9.0},
        {"ROUND", 10, 7, 1, 4.0 / 49.0 * t10},
        {"ORGAN", 31, 16, 1, 0.7},
        {"ORGAN", 12, 4, 1, 0.7},
        {"ORGAN", 12, 6, 1, (organDrive - 4.0 + 1.0) * 0.7},
        {"GLASS", 31, 59, 1, 1.0 / std::sqrt(59.0), fractionOfCycle(15 * 0.13)},
        {"GLASS", 16, 29, 1, (glassDrive - 8.0 + 1.0) / std::sqrt(29.0),
         fractionOfCycle(8 * 0.13)},
        {"SHIMMER", 0, 31, 1, (1.0 / 32.0) / std::sqrt(31.0) / (31.0 / 32.0), 31 * 0.2 - 6.0},
        {"SHIMMER", 31, 96, 1, 1.0 / std::sqrt(96.0), fractionOfCycle(96 * 0.2)},
        {"METAL", 31, 6, 1, metal(6, 98.0) / metal(1, 98.0), fractionOfCycle(6 * 0.31)},
        {"METAL", 0, 9, 1, metal(9, 8.0) / metal(1, 8.0), fractionOfCycle(9 * 0.31)},
        {"SPARKS", 0, 126, 16, std::sqrt(16.0 / 126.0), fractionOfCycle(hashed(126, 50))},
        {"SPARKS", 31, 25, 119, std::sqrt(119.0 / 25.0), fractionOfCycle(hashed(25, 81))},
    };
    for (const Point& point : points) {
        const Spectrum spectrum(frame(point.name, point.frame));
        // Taking the ratio to the reference harmonic cancels whatever factor the peak
        // normalisation applied.
        const double level = spectrum.amplitude(point.k) / spectrum.amplitude(point.ref);
        // The tolerance is relative (1e-4 of the level) plus a 1e-6 floor, so the very quiet
        // levels are still allowed rounding.
        EXPECT_NEAR(level, point.level, point.level * 1e-4 + 1e-6)
            << point.name << ", frame " << point.frame << ", harmonic " << point.k;
        if (!std::isnan(point.phase)) {
            double error = spectrum.phase(point.k) - point.phase;
            // Wraps the phase error onto the circle, as in the WIDE test.
            error -= std::round(error);
            EXPECT_NEAR(error, 0.0, 1e-4)
                << point.name << ", frame " << point.frame << ", harmonic " << point.k;
        }
    }
}
