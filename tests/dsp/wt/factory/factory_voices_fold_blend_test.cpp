// The formant voices, SINE FOLD and BLEND, checked against references computed here in double
// precision from the recipes' formulas.
#include "wt/factory/factory.h"
#include "wt/factory/factory_hash.h"
#include "dsp/wt/factory/factory_table_cache.h"
#include "wt/fft.h"

#include "zembrik_dsp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <cstring>
#include <functional>
#include <numbers>
#include <string>
#include <string_view>
#include <vector>

using namespace zembrik::dsp;
using zembrik::test::factoryTable;

namespace {

constexpr double kPi = std::numbers::pi;
// The single-precision 2 pi the recipes turn cycles into radians with. The references use it
// too, so that they differ from the tables only by the rounding of float arithmetic.
constexpr double kRecipeTwoPi = 6.2831855f;

// The frames of a table known to be built; fails the calling test otherwise.
const std::vector<Cycle>& framesOf(std::string_view name)
{
    const RawWavetable* table = factoryTable(name);
    if (table == nullptr) {
        ADD_FAILURE() << name << " gave no table";
        static const std::vector<Cycle> none(kFactoryFrames, Cycle(kCycleLength, 0.0f));
        return none;
    }
    return table->frames;
}

float peakOf(const Cycle& cycle)
{
    float peak = 0.0f;
    for (float sample : cycle)
        peak = std::max(peak, std::fabs(sample));
    return peak;
}

bool bitIdentical(const Cycle& a, const Cycle& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

// ---- formant voices -------------------------------------------------------------------

struct Centres {
    double f1, f2, f3;  // Hz
};

double gain(double x, double centre)
{
    const double width = 0.1 * centre + 80.0;
    return std::exp(-0.5 * (x - centre) * (x - centre) / (width * width));
}

// Harmonic k of a 110 Hz voice under three formants weighted 1, 0.6 and 0.3, floor 0.02 / k.
double voiceAmplitude(int k, Centres c)
{
    const double x = 110.0 * k;
    return (gain(x, c.f1) + 0.6 * gain(x, c.f2) + 0.3 * gain(x, c.f3)) / k * 4.0 + 0.02 / k;
}

Centres straightLine(Centres start, Centres end, double t)
{
    return {start.f1 + (end.f1 - start.f1) * t, start.f2 + (end.f2 - start.f2) * t,
            start.f3 + (end.f3 - start.f3) * t};
}

Centres vowelCentres(int f)
{
    const Centres rows[5] = {{800, 1150, 2900}, {400, 1600, 2700}, {350, 1700, 2700},
                             {450, 800, 2830}, {325, 700, 2530}};
    const double q = f / 31.0 * 4.0;
    const int i = std::min(static_cast<int>(q), 3);
    return straightLine(rows[i], rows[i + 1], q - i);
}

struct Harmonic {
    double amplitude;
    double phase;  // cycles
};

struct VoiceCase {
    std::string_view name;
    int harmonics;
    std::function<Harmonic(int k, int f)> harmonic;
    bool phasesZero = true;
};

std::vector<VoiceCase> voiceCases()
{
    auto t = [](int f) { return f / 31.0; };
    return {
        {"CHOIR", 200,
         [t](int k, int f) {
             const double lowPass = 1.0 / ((k / 30.0) * (k / 30.0) + 1.0);
             const Centres c = straightLine({700, 1100, 2600}, {500, 900, 2500}, t(f));
             return Harmonic{voiceAmplitude(k, c) * lowPass, hash_signed(static_cast<uint32_t>(k), 3) * 0.05};
         },
         false},
        {"WHISPER", 300,
         [t](int k, int f) {
             const double breath = (hash_signed(static_cast<uint32_t>(k), 11) * 0.5 + 0.5) * k * 0.004 / 300.0;
             const Centres c = straightLine({800, 1150, 2900}, {350, 1700, 2700}, t(f));
             return Harmonic{voiceAmplitude(k, c) + breath, k > 40 ? hash_signed(static_cast<uint32_t>(k), 5) : 0.0};
         },
         false},
        {"THROAT", 200,
         [t](int k, int f) {
             return Harmonic{voiceAmplitude(k, straightLine({250, 600, 2300}, {400, 900, 2400}, t(f))), 0.0};
         }},
        {"EE OH", 200,
         [t](int k, int f) {
             return Harmonic{voiceAmplitude(k, straightLine({350, 1700, 2700}, {450, 800, 2830}, t(f))), 0.0};
         }},
        {"AH OO", 200,
         [t](int k, int f) {
             return Harmonic{voiceAmplitude(k, straightLine({800, 1150, 2900}, {325, 700, 2530}, t(f))), 0.0};
         }},
        {"VOWELS", 200,
         [](int k, int f) { return Harmonic{voiceAmplitude(k, vowelCentres(f)), 0.0}; }},
    };
}

// Bins 0..1024 of a cycle, scaled so that a harmonic of amplitude a and phase p (cycles),
// a * sin(2 pi (k n / 2048 + p)), reads a * exp(i (2 pi p - pi / 2)).
std::vector<std::complex<double>> harmonicsOf(CycleFft& fft, const Cycle& cycle)
{
    std::vector<float> spectrum(kSpectrumFloats);
    fft_forward(fft, cycle.data(), spectrum.data());
    std::vector<std::complex<double>> bins(kSpectrumBins);
    for (size_t k = 0; k < kSpectrumBins; ++k)
        bins[k] = std::complex<double>(spectrum[2 * k], spectrum[2 * k + 1]) / 1024.0;
    return bins;
}

// ---- SINE FOLD and BLEND ----------------------------------------------------------------

std::vector<double> normalised(std::vector<double> cycle)
{
    double peak = 0.0;
    for (double sample : cycle)
        peak = std::max(peak, std::fabs(sample));
    for (double& sample : cycle)
        sample /= peak;
    return cycle;
}

std::vector<double> sineFoldReference(int f)
{
    const double drive = (f * 6.0 / 31.0 + 1.0) * (kRecipeTwoPi / 4.0);
    std::vector<double> cycle(kCycleLength);
    for (size_t n = 0; n < kCycleLength; ++n)
        cycle[n] = std::sin(std::sin(kRecipeTwoPi * n / kCycleLength) * drive);
    return normalised(cycle);
}

// A 512-harmonic series sum(a_k sin(2 pi k n / 2048)) at its peak of 1.
std::vector<double> seriesReference(double (*amplitude)(int k))
{
    std::vector<double> cycle(kCycleLength, 0.0);
    for (int k = 1; k <= 512; ++k) {
        const double a = amplitude(k);
        if (a == 0.0)
            continue;
        for (int n = 0; n < kCycleLength; ++n)
            cycle[static_cast<size_t>(n)] += a * std::sin(kRecipeTwoPi * (k * n) / kCycleLength);
    }
    return normalised(cycle);
}

// BLEND's frames: sine to saw over frames 0..15, saw to square over 16..31, not normalised.
std::vector<std::vector<double>> blendReference()
{
    std::vector<double> sine(kCycleLength);
    for (size_t n = 0; n < kCycleLength; ++n)
        sine[n] = std::sin(kRecipeTwoPi * n / kCycleLength);
    const auto saw = seriesReference([](int k) { return (k % 2 == 1 ? 1.0 : -1.0) / k; });
    const auto square = seriesReference([](int k) { return k % 2 == 1 ? 1.0 / k : 0.0; });
    std::vector<std::vector<double>> frames;
    for (int f = 0; f < kFactoryFrames; ++f) {
        const double c = f * 2.0 / 31.0;
        const auto& a = c < 1.0 ? sine : saw;
        const auto& b = c < 1.0 ? saw : square;
        const double x = c < 1.0 ? c : c - 1.0;
        std::vector<double> frame(kCycleLength);
        for (size_t n = 0; n < kCycleLength; ++n)
            frame[n] = a[n] + (b[n] - a[n]) * x;
        frames.push_back(std::move(frame));
    }
    return frames;
}

double largestDifference(const Cycle& frame, const std::vector<double>& reference)
{
    double largest = 0.0;
    for (size_t n = 0; n < kCycleLength; ++n)
        largest = std::max(largest, std::fabs(frame[n] - reference[n]));
    return largest;
}

} // namespace

// Every frame of every voice, harmonic by harmonic: amplitude (up to the frame's one scale
// factor, fixed by its peak of 1 above) and phase, all N harmonics sounding and none above;
// the voices without phases start at 0.
TEST(FactoryVoicesFoldBlend, FormantVoicesHoldTheirHarmonics)
{
    CycleFft fft;
    for (const VoiceCase& voice : voiceCases()) {
        const auto& frames = framesOf(voice.name);
        for (int f = 0; f < kFactoryFrames; ++f) {
            const auto bins = harmonicsOf(fft, frames[static_cast<size_t>(f)]);
            std::vector<std::complex<double>> expected(kSpectrumBins, 0.0);
            for (int k = 1; k <= voice.harmonics; ++k) {
                const Harmonic h = voice.harmonic(k, f);
                expected[static_cast<size_t>(k)] = std::polar(h.amplitude, 2.0 * kPi * h.phase - kPi / 2.0);
            }
            // Least-squares scale between the frame and the unnormalised reference.
            double along = 0.0, energy = 0.0;
            for (int k = 1; k <= voice.harmonics; ++k) {
                along += std::real(bins[static_cast<size_t>(k)] * std::conj(expected[static_cast<size_t>(k)]));
                energy += std::norm(expected[static_cast<size_t>(k)]);
            }
            const double scale = along / energy;
            ASSERT_GT(scale, 0.0) << voice.name << " frame " << f;

            // Float rounding leaves errors below 2e-7 in every bin; a formant centre 1 Hz off
            // moves some harmonic by about 1e-5.
            double largestError = 0.0;
            size_t worstBin = 0;
            for (size_t k = 0; k < kSpectrumBins; ++k) {
                const double error = std::abs(bins[k] - scale * expected[k]);
                if (error > largestError) {
                    largestError = error;
                    worstBin = k;
                }
            }
            EXPECT_LT(largestError, 1e-6) << voice.name << " frame " << f << " bin " << worstBin;
            // The quietest harmonics (CHOIR's highest, under its low-pass) read below 1e-6, so
            // that each harmonic sounds is checked against its own level; they are off by a
            // few percent at most.
            for (int k = 1; k <= voice.harmonics; ++k) {
                const double level = scale * std::abs(expected[static_cast<size_t>(k)]);
                EXPECT_NEAR(std::abs(bins[static_cast<size_t>(k)]), level, 0.1 * level)
                    << voice.name << " frame " << f << " harmonic " << k;
            }
            // With every phase 0, each harmonic is sin(0) = 0 at sample 0.
            if (voice.phasesZero) {
                EXPECT_EQ(frames[static_cast<size_t>(f)][0], 0.0f) << voice.name << " frame " << f;
            }
        }
    }
}

TEST(FactoryVoicesFoldBlend, AhOoStartsAndEndsOnTheVowelRows)
{
    const auto& ahOo = framesOf("AH OO");
    const auto& vowels = framesOf("VOWELS");
    EXPECT_TRUE(bitIdentical(ahOo[0], vowels[0]));
    EXPECT_TRUE(bitIdentical(ahOo[31], vowels[31]));
    // In between they take different paths (VOWELS visits rows 1 to 3).
    EXPECT_FALSE(bitIdentical(ahOo[8], vowels[8]));
}

TEST(FactoryVoicesFoldBlend, SineFoldFoldsHarderInEveryFrame)
{
    const auto& frames = framesOf("SINE FOLD");
    // Frame 0 reaches +1 and -1 exactly at the quarter and three-quarter points of the cycle,
    // so its normalisation changes nothing.
    EXPECT_EQ(frames[0][512], 1.0f);
    EXPECT_EQ(frames[0][1536], -1.0f);
    EXPECT_EQ(frames[0][0], 0.0f);
    for (int f = 0; f < kFactoryFrames; ++f)
        EXPECT_LT(largestDifference(frames[static_cast<size_t>(f)], sineFoldReference(f)), 1e-5) << "frame " << f;

    // The drive folds the wave back on itself more often: count the turning points (the
    // flattened peaks hold equal neighbouring samples, which do not count as a turn).
    auto turns = [](const Cycle& cycle) {
        int count = 0;
        float direction = 0.0f;
        for (size_t n = 1; n < kCycleLength; ++n) {
            const float step = cycle[n] - cycle[n - 1];
            if (step == 0.0f)
                continue;
            if (step * direction < 0.0f)
                ++count;
            direction = step;
        }
        return count;
    };
    EXPECT_EQ(turns(frames[0]), 2);
    EXPECT_GT(turns(frames[31]), turns(frames[16]));
    EXPECT_GT(turns(frames[16]), turns(frames[0]));
}

TEST(FactoryVoicesFoldBlend, BlendCrossesFromSineToSawToSquareWithoutRenormalising)
{
    const auto& frames = framesOf("BLEND");
    EXPECT_TRUE(bitIdentical(frames[0], sine_cycle()));

    const auto reference = blendReference();
    std::array<float, kFactoryFrames> peaks{};
    for (size_t f = 0; f < kFactoryFrames; ++f) {
        // The float sums of 512 harmonics differ from double ones by about 10^-5.
        EXPECT_LT(largestDifference(frames[f], reference[f]), 5e-5) << "frame " << f;
        peaks[f] = peakOf(frames[f]);
    }
    // The peak profile of the crossfades: down from the sine's 1 to its lowest at frame 10,
    // back up to nearly 1 at frame 15, and about 1 from the saw on.
    EXPECT_EQ(peaks[0], 1.0f);
    EXPECT_EQ(std::min_element(peaks.begin(), peaks.end()) - peaks.begin(), 10);
    EXPECT_NEAR(peaks[10], 0.67f, 0.01f);
    EXPECT_NEAR(peaks[15], 0.97f, 0.01f);
    for (size_t f = 16; f < kFactoryFrames; ++f)
        EXPECT_NEAR(peaks[f], 1.0f, 0.01f) << "frame " << f;
    for (size_t f = 1; f <= 10; ++f)
        EXPECT_LT(peaks[f], peaks[f - 1]) << "frame " << f;
    for (size_t f = 11; f <= 15; ++f)
        EXPECT_GT(peaks[f], peaks[f - 1]) << "frame " << f;
}
