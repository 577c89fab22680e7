// The spectral morph modes on one synthetic spectrum: the gain each mode gives a bin, where
// the stretching modes move bins, what Smear averages, the repeatable random modes and the
// cases that must leave the spectrum alone.
#include "wt/morph.h"

#include "support/alloc_counter.h"
#include "wt/factory/factory_hash.h"
#include "wt/fft.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <numbers>
#include <vector>

using namespace zembrik::dsp;

namespace {

using Bin = std::complex<double>;

// Every bin non-zero, magnitudes falling and varying from bin to bin, phases all different,
// and a DC part that most modes must leave alone.
std::vector<float> syntheticSpectrum()
{
    // The layout interleaves real and imaginary parts per bin: floats 2k and 2k+1 hold bin k.
    std::vector<float> spectrum(kSpectrumFloats);
    // DC is purely real: 300 with no imaginary part.
    spectrum[0] = 300.0f;
    spectrum[1] = 0.0f;
    for (std::size_t k = 1; k < kSpectrumBins; ++k) {
        // The sine term keeps the factor between 0.5 and 1.5, so no bin is zero and neighbouring
        // magnitudes differ, which Smear needs to show its averaging.
        const double magnitude = 1024.0 / k * (1.0 + 0.5 * std::sin(0.37 * k));
        // The phase rises by 0.9 per bin, so a bin moved or mixed into another place is told apart
        // by its phase.
        const double phase = 0.9 * k + 0.3;
        spectrum[2 * k] = static_cast<float>(magnitude * std::cos(phase));
        spectrum[2 * k + 1] = static_cast<float>(magnitude * std::sin(phase));
    }
    return spectrum;
}

// Reads the interleaved pair for bin k as a complex double.
Bin bin(const std::vector<float>& spectrum, int k)
{
    return {spectrum[static_cast<std::size_t>(2 * k)], spectrum[static_cast<std::size_t>(2 * k + 1)]};
}

// The morph on a copy of the synthetic spectrum, with a scratch full of NaNs: what the
// scratch holds on entry must not matter.
std::vector<float> morphed(int mode, float amount, uint32_t seed = 1)
{
    std::vector<float> spectrum = syntheticSpectrum();
    // If a mode read scratch before writing it, the NaNs would spread into the result and fail
    // every comparison.
    std::vector<float> scratch(kSpectrumFloats, std::numeric_limits<float>::quiet_NaN());
    morph_spectrum(spectrum.data(), spectrum.size(), mode, amount, seed, scratch.data());
    return spectrum;
}

void expectBinNear(const Bin& actual, const Bin& expected, const char* what)
{
    // The relative 1e-5 allows float rounding; the tiny absolute term lets an expected zero still
    // compare.
    const double tolerance = 1e-5 * std::abs(expected) + 1e-30;
    EXPECT_NEAR(actual.real(), expected.real(), tolerance) << what;
    EXPECT_NEAR(actual.imag(), expected.imag(), tolerance) << what;
}

} // namespace

TEST(SpectralMorph, FiltersScaleBinsByTheFourthPowerPastTheCorner)
{
    struct Case {
        int mode;
        float amount;
        int k;
        double gain;
    };
    // Past the corner, Low Pass scales bin k by (corner / k)^4, and High Pass scales bins below
    // its corner by (k / corner)^4. For example, Low Pass at 0.5 has corner 32, so bin 64 gets (32
    // / 64)^4 = 1/16 and bin 1024 gets (1/32)^4 = 1/1048576. The DC and corner bins keep gain 1.
    const Case cases[] = {
        // Low Pass at 1: corner 1.
        {morphLowPass, 1.0f, 0, 1.0},
        {morphLowPass, 1.0f, 1, 1.0},
        {morphLowPass, 1.0f, 2, 1.0 / 16},
        {morphLowPass, 1.0f, 4, 1.0 / 256},
        // Low Pass at 0.5: corner 32.
        {morphLowPass, 0.5f, 32, 1.0},
        {morphLowPass, 0.5f, 64, 1.0 / 16},
        {morphLowPass, 0.5f, 1024, 1.0 / 1048576},
        // High Pass at 1: corner 1024.
        {morphHighPass, 1.0f, 0, 1.0},
        {morphHighPass, 1.0f, 1024, 1.0},
        {morphHighPass, 1.0f, 512, 1.0 / 16},
        // High Pass at 0.5: corner 32.
        {morphHighPass, 0.5f, 16, 1.0 / 16},
        {morphHighPass, 0.5f, 32, 1.0},
        {morphHighPass, 0.5f, 33, 1.0},
        {morphHighPass, 0.5f, 1, 1.0 / 1048576},
    };
    const std::vector<float> original = syntheticSpectrum();
    for (const Case& c : cases) {
        const std::vector<float> out = morphed(c.mode, c.amount);
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " amount " << c.amount << " bin " << c.k);
        // Scaling by a real gain keeps each bin's phase.
        expectBinNear(bin(out, c.k), bin(original, c.k) * c.gain, "scaled bin");
    }
}

TEST(SpectralMorph, StretchingModesMoveBinsUpAndEmptyTheBottom)
{
    // Bin k takes old bin `from` + t·(old bin from+1 − old bin from); from = 0 means empty.
    struct Case {
        int mode;
        float amount;
        int k;
        int from;
        double t;
    };
    // The source position is k divided by the factor, which is 2 for Stretch at 1, 1.5 at 0.5, and
    // 4 for Form Scale at 1. For example, Form Scale bin 6 reads 6 / 4 = 1.5, halfway between old
    // bins 1 and 2. Bin 3 reads 0.75, below bin 1, so it is cleared.
    const Case cases[] = {
        {morphStretch, 1.0f, 0, 0, 0.0},     // factor 2: DC cleared
        {morphStretch, 1.0f, 1, 0, 0.0},     // source 0.5 lies below harmonic 1
        {morphStretch, 1.0f, 2, 1, 0.0},
        {morphStretch, 1.0f, 3, 1, 0.5},     // the mean of old bins 1 and 2
        {morphStretch, 1.0f, 1024, 512, 0.0},
        {morphStretch, 0.5f, 3, 2, 0.0},     // factor 1.5
        {morphStretch, 0.5f, 4, 2, 2.0 / 3}, // source 2.667
        {morphFormScale, 1.0f, 0, 0, 0.0},   // factor 4
        {morphFormScale, 1.0f, 1, 0, 0.0},
        {morphFormScale, 1.0f, 3, 0, 0.0},
        {morphFormScale, 1.0f, 4, 1, 0.0},
        {morphFormScale, 1.0f, 6, 1, 0.5},
        {morphFormScale, 1.0f, 8, 2, 0.0},
    };
    const std::vector<float> original = syntheticSpectrum();
    for (const Case& c : cases) {
        const std::vector<float> out = morphed(c.mode, c.amount);
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " amount " << c.amount << " bin " << c.k);
        if (c.from == 0) {
            // A source below harmonic 1 gives an exact zero, not a blend with DC.
            EXPECT_EQ(out[static_cast<std::size_t>(2 * c.k)], 0.0f);
            EXPECT_EQ(out[static_cast<std::size_t>(2 * c.k + 1)], 0.0f);
        } else {
            const Bin below = bin(original, c.from), above = bin(original, c.from + 1);
            expectBinNear(bin(out, c.k), below + c.t * (above - below), "moved bin");
        }
    }
}

TEST(SpectralMorph, SmearAveragesMagnitudesAndKeepsPhases)
{
    // Amount to window radius R: the integer part of 24·a, and 1 below 2.
    struct Case {
        float amount;
        int radius;
    };
    // For example, 0.08 · 24 = 1.92 rounds down to radius 1, and 0.1 · 24 = 2.4 gives radius 2.
    const Case cases[] = {{0.05f, 1}, {0.08f, 1}, {0.1f, 2}, {0.5f, 12}, {1.0f, 24}};
    const std::vector<float> original = syntheticSpectrum();
    for (const Case& c : cases) {
        const std::vector<float> out = morphed(morphSmear, c.amount);
        for (int k : {1, 2, 30, 500, 1010, 1024}) {
            SCOPED_TRACE(testing::Message() << "amount " << c.amount << " bin " << k);
            // The window is clipped to bins 1 through 1024, so DC never enters the mean and edge
            // bins average fewer neighbours. At radius 24, bin 1 averages bins 1 to 25.
            const int lo = std::max(k - c.radius, 1), hi = std::min(k + c.radius, 1024);
            double sum = 0.0;
            for (int j = lo; j <= hi; ++j)
                sum += std::abs(bin(original, j));
            const Bin before = bin(original, k);
            // The original bin's unit vector keeps its phase, while its magnitude becomes the
            // window mean.
            expectBinNear(bin(out, k), before / std::abs(before) * (sum / (hi - lo + 1)), "smeared bin");
        }
        EXPECT_EQ(out[0], original[0]) << "DC stays";
    }
}

TEST(SpectralMorph, SmearGivesAnEmptyBinItsNeighboursAverageAtAFixedPhase)
{
    std::vector<float> spectrum = syntheticSpectrum();
    spectrum[2 * 50] = spectrum[2 * 50 + 1] = 0.0f;
    // At amount 0.05 the radius is 1, so bin 50's new magnitude is (|bin 49| + 0 + |bin 51|) / 3.
    // With no phase of its own, it takes 1.7 · 50 radians.
    const double expected = (std::abs(bin(spectrum, 49)) + std::abs(bin(spectrum, 51))) / 3.0;
    std::vector<float> scratch(kSpectrumFloats);
    morph_spectrum(spectrum.data(), spectrum.size(), morphSmear, 0.05f, 1, scratch.data());
    expectBinNear(bin(spectrum, 50), std::polar(expected, 1.7 * 50), "filled bin");
}

TEST(SpectralMorph, RandomAmpsGivesEachHarmonicItsHashedGain)
{
    const std::vector<float> original = syntheticSpectrum();
    const float amount = 0.6f;
    const std::vector<float> out = morphed(morphRandomAmps, amount, 2);
    for (int k = 1; k < kSpectrumBins; ++k) {
        // With amount 0.6 and seed 2, the gain runs from 0.4 to 1.6 as hash_unit goes from 0 to 1.
        // The asserts below check that it stays in that span for every bin.
        const double gain = (1.0 - amount) + 2.0 * amount * hash_unit(static_cast<uint32_t>(k), 2);
        ASSERT_GE(gain, 1.0 - amount - 1e-6);
        ASSERT_LE(gain, 1.0 + amount + 1e-6);
        SCOPED_TRACE(testing::Message() << "bin " << k);
        expectBinNear(bin(out, k), bin(original, k) * gain, "gained bin");
    }
    EXPECT_EQ(out[0], original[0]);
}

TEST(SpectralMorph, DisperseTurnsPhasesAndKeepsMagnitudes)
{
    const std::vector<float> original = syntheticSpectrum();
    const float amount = 0.8f;
    // The pattern seed is seed + 7 with 32-bit wrap-around: 0xFFFFFFFF reads the hash at 6.
    for (uint32_t seed : {3u, 0xFFFFFFFFu}) {
        const std::vector<float> out = morphed(morphDisperse, amount, seed);
        for (int k = 1; k < kSpectrumBins; ++k) {
            SCOPED_TRACE(testing::Message() << "seed " << seed << " bin " << k);
            const Bin before = bin(original, k), after = bin(out, k);
            // Only the phase may change; the magnitude must match within a relative 2e-6.
            ASSERT_NEAR(std::abs(after), std::abs(before), 2e-6 * std::abs(before));
            // Each bin turns by its hash times amount times a full turn, so at amount 0.8 no bin
            // turns more than 0.8 of a circle.
            const double turn = hash_unit(static_cast<uint32_t>(k), seed + 7u) * amount * 2.0 * std::numbers::pi;
            expectBinNear(after, before * std::polar(1.0, turn), "turned bin");
        }
        EXPECT_EQ(out[0], original[0]);
    }
}

TEST(SpectralMorph, RandomModesRepeatForASeedAndDifferBetweenSeeds)
{
    for (int mode : {morphRandomAmps, morphDisperse}) {
        SCOPED_TRACE(testing::Message() << "mode " << mode);
        const std::vector<float> first = morphed(mode, 0.5f, 1);
        EXPECT_EQ(morphed(mode, 0.5f, 1), first);
        const std::vector<float> other = morphed(mode, 0.5f, 2);
        int differing = 0;
        // Starting at index 2 skips the DC pair, which both modes keep, so only harmonics count
        // towards the majority.
        for (std::size_t i = 2; i < kSpectrumFloats; ++i)
            differing += other[i] != first[i];
        EXPECT_GT(differing, kSpectrumFloats / 2);
    }
}

TEST(SpectralMorph, LeavesTheSpectrumAloneWhenThereIsNothingToDo)
{
    struct Case {
        const char* what;
        int mode;
        float amount;
        std::size_t length;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    // Each case leaves the spectrum bit-for-bit unchanged: modes outside the known range, amounts
    // at or below 0.0005 or not finite, and a length other than the full spectrum.
    const Case cases[] = {
        {"mode Off", morphOff, 1.0f, kSpectrumFloats},
        {"unknown mode 8", 8, 1.0f, kSpectrumFloats},
        {"negative mode", -1, 1.0f, kSpectrumFloats},
        {"amount exactly 0.0005", morphLowPass, 0.0005f, kSpectrumFloats},
        {"amount 0", morphHighPass, 0.0f, kSpectrumFloats},
        {"negative amount", morphDisperse, -1.0f, kSpectrumFloats},
        {"spectrum of 2049 floats", morphLowPass, 1.0f, kSpectrumFloats - 1},
        {"NaN amount", morphStretch, nan, kSpectrumFloats},
        {"NaN amount", morphSmear, nan, kSpectrumFloats},
        {"infinite amount", morphRandomAmps, infinity, kSpectrumFloats},
        {"infinite amount", morphDisperse, infinity, kSpectrumFloats},
    };
    // Every mode at the threshold too.
    for (int mode = morphLowPass; mode <= morphDisperse; ++mode) {
        // Each run starts from a fresh spectrum, so the comparison sees only what this call did.
        std::vector<float> spectrum = syntheticSpectrum();
        std::vector<float> scratch(kSpectrumFloats);
        morph_spectrum(spectrum.data(), spectrum.size(), mode, 0.0005f, 1, scratch.data());
        EXPECT_EQ(spectrum, syntheticSpectrum()) << "mode " << mode << " at 0.0005";
    }
    for (const Case& c : cases) {
        std::vector<float> spectrum = syntheticSpectrum();
        std::vector<float> scratch(kSpectrumFloats);
        morph_spectrum(spectrum.data(), c.length, c.mode, c.amount, 1, scratch.data());
        EXPECT_EQ(spectrum, syntheticSpectrum()) << c.what << ", mode " << c.mode;
    }
}

TEST(SpectralMorph, HugeFiniteAmountsStayDefined)
{
    // Far outside the parameter's range the window radius and the stretch factor must not
    // overflow; Stretch leaves nothing (every source lies below harmonic 1).
    const float huge = std::numeric_limits<float>::max();
    for (int mode : {morphFormScale, morphStretch, morphSmear}) {
        const std::vector<float> out = morphed(mode, huge);
        for (float v : out)
            ASSERT_TRUE(std::isfinite(v)) << "mode " << mode;
    }
    // The factor is too large for any harmonic's source to reach bin 1, so every float, DC
    // included, ends as zero.
    const std::vector<float> out = morphed(morphStretch, huge);
    for (float v : out)
        ASSERT_EQ(v, 0.0f);
}

TEST(SpectralMorph, AllocatesNothing)
{
    std::vector<float> spectrum = syntheticSpectrum();
    std::vector<float> scratch(kSpectrumFloats);
    // The scope is opened after the spectrum and scratch vectors exist, so only allocations made
    // inside morph_spectrum are counted.
    zembrik::test::AllocationScope scope;
    for (int mode = morphOff; mode <= morphDisperse; ++mode)
        morph_spectrum(spectrum.data(), spectrum.size(), mode, 0.7f, 3, scratch.data());
    EXPECT_EQ(scope.count(), 0u);
}
