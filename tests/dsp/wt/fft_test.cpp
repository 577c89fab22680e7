/*
 * Tests the single-cycle transforms and the frame lookup. fft_forward writes an unscaled spectrum
 * of interleaved real and imaginary floats, bin k at 2k and 2k + 1, with DC at 0 and Nyquist at
 * 2048. fft_inverse undoes it with the 1/N scale. Both take a CycleFft workspace that can be
 * reused between calls without allocating. frame_position turns a position into two neighbouring
 * frame indices and a fraction, clamped at both ends.
 */
#include "wt/fft.h"

#include "support/alloc_counter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

using namespace zembrik::dsp;

namespace {

// A cycle with some of everything: DC, low and high harmonics at odd phases, the Nyquist
// bin, and a deterministic rough part.
std::vector<float> busyCycle()
{
    std::vector<float> cycle(kCycleLength);
    // Fixed seed: the noise is the same on every run.
    std::uint32_t state = 12345;
    for (std::size_t n = 0; n < kCycleLength; ++n) {
        const double phase = 2.0 * std::numbers::pi * n / kCycleLength;
        state = state * 1664525u + 1013904223u;
        // The top 24 bits divided by 2^24 give a value in [0, 1), which is then centred to [−0.5,
        // 0.5).
        const double noise = static_cast<double>(state >> 8) / (1u << 24) - 0.5;
        // DC, a high harmonic and the ±0.2 Nyquist alternation together put energy into every
        // special slot of the spectrum.
        cycle[n] = static_cast<float>(0.25 + std::sin(phase + 0.3) + 0.5 * std::cos(37 * phase - 1.0)
                                      + 0.2 * (n % 2 == 0 ? 1 : -1) + 0.1 * noise);
    }
    return cycle;
}

} // namespace

TEST(CycleSpectra, InverseOfForwardReturnsTheCycle)
{
    CycleFft fft;
    const std::vector<float> cycle = busyCycle();
    std::vector<float> spectrum(kSpectrumFloats), back(kCycleLength);
    fft_forward(fft, cycle.data(), spectrum.data());
    fft_inverse(fft, spectrum.data(), back.data());
    for (std::size_t n = 0; n < kCycleLength; ++n)
        ASSERT_NEAR(back[n], cycle[n], 2e-5f) << "sample " << n;
}

TEST(CycleSpectra, ForwardIsUnscaledWithTheNegativeExponentKernel)
{
    CycleFft fft;
    std::vector<float> spectrum(kSpectrumFloats);

    const std::vector<float> ones(kCycleLength, 1.0f);
    fft_forward(fft, ones.data(), spectrum.data());
    // N ones sum to N = 2048 in bin 0, so any scaling in the forward pass would show here.
    EXPECT_FLOAT_EQ(spectrum[0], 2048.0f);
    EXPECT_FLOAT_EQ(spectrum[1], 0.0f);
    for (std::size_t i = 2; i < kSpectrumFloats; ++i)
        ASSERT_NEAR(spectrum[i], 0.0f, 1e-3f) << "float " << i;

    // sin at harmonic 3 has X[3] = −1024i under e^(−2πi·k·n/N).
    std::vector<float> sine(kCycleLength);
    for (std::size_t n = 0; n < kCycleLength; ++n)
        sine[n] = static_cast<float>(std::sin(2.0 * std::numbers::pi * 3 * n / kCycleLength));
    fft_forward(fft, sine.data(), spectrum.data());
    // Floats 6 and 7 are the real and imaginary parts of bin 3.
    EXPECT_NEAR(spectrum[6], 0.0f, 1e-2f);
    EXPECT_NEAR(spectrum[7], -1024.0f, 1e-2f);
}

TEST(CycleSpectra, ImaginaryPartsOfDcAndNyquistAreIgnored)
{
    CycleFft fft;
    std::vector<float> spectrum(kSpectrumFloats, 0.0f);
    spectrum[0] = 2048.0f;     // DC of 1
    spectrum[2048] = 1024.0f;  // Nyquist: ±0.5
    spectrum[10] = 512.0f;     // harmonic 5, cosine of 0.5
    std::vector<float> clean(kCycleLength), dirty(kCycleLength);
    // The inverse divides by N: 2048 gives DC 1, 1024 at Nyquist gives 0.5·(−1)^n, and 512 at bin
    // 5 gives a cosine of 2·512/2048 = 0.5, its mirror bin doubling it.
    fft_inverse(fft, spectrum.data(), clean.data());
    // Floats 1 and 2049 are the imaginary slots of DC and Nyquist.
    spectrum[1] = 777.0f;
    spectrum[2049] = -333.0f;
    fft_inverse(fft, spectrum.data(), dirty.data());
    // Exact equality: those slots must not enter the sum at all.
    EXPECT_EQ(clean, dirty);
    EXPECT_NEAR(clean[0], 1.0f + 0.5f + 0.5f, 1e-5f);
    EXPECT_NEAR(clean[1], 1.0f - 0.5f + 0.5f * std::cos(2.0 * std::numbers::pi * 5 / 2048), 1e-5f);
}

TEST(CycleSpectra, TransformsNeitherAllocateNorDependOnEarlierCalls)
{
    CycleFft fft;
    const std::vector<float> cycle = busyCycle();
    std::vector<float> first(kSpectrumFloats), again(kSpectrumFloats), back(kCycleLength);
    fft_forward(fft, cycle.data(), first.data());
    {
        zembrik::test::AllocationScope scope;
        fft_inverse(fft, first.data(), back.data());
        // Running an inverse between the two forwards checks that nothing left in the workspace
        // changes the second result.
        fft_forward(fft, cycle.data(), again.data());
        EXPECT_EQ(scope.count(), 0u);
    }
    EXPECT_EQ(first, again);
}

TEST(FramePosition, PicksNeighboursAndFraction)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<float> half{0.0f, 0.5f, 1.0f};
    const std::vector<float> late{0.2f, 0.6f, 1.0f};
    const std::vector<float> repeated{0.0f, 0.5f, 0.5f, 1.0f};
    const std::vector<float> one{0.3f};
    // An exact hit starts the segment at that position, except at the last position, where frac is
    // 1. With 0.5 repeated, the last equal entry wins, and 0.4999 gives 0.4999/0.5 = 0.9998.
    const struct {
        const std::vector<float>* positions;
        float x;
        FramePosition expected;
    } cases[] = {
        {&one, 0.5f, {0, 0, 0.0f}},
        {&half, 0.25f, {0, 1, 0.5f}},
        {&half, 0.5f, {1, 2, 0.0f}},
        {&half, 1.0f, {1, 2, 1.0f}},
        {&half, -3.0f, {0, 1, 0.0f}},
        {&half, 7.0f, {1, 2, 1.0f}},
        {&half, nan, {0, 1, 0.0f}},  // NaN plays the start of the table
        {&late, 0.0f, {0, 1, 0.0f}},  // below the first position: clamped, not extrapolated
        {&late, 0.8f, {1, 2, 0.5f}},
        {&repeated, 0.5f, {2, 3, 0.0f}},
        {&repeated, 0.4999f, {0, 1, 0.9998f}},
    };
    for (const auto& c : cases) {
        const FramePosition got = frame_position(c.positions->data(), static_cast<int>(c.positions->size()), c.x);
        EXPECT_EQ(got.lo, c.expected.lo) << "x " << c.x;
        EXPECT_EQ(got.hi, c.expected.hi) << "x " << c.x;
        EXPECT_NEAR(got.frac, c.expected.frac, 1e-6f) << "x " << c.x;
    }
    const FramePosition empty = frame_position(nullptr, 0, 0.5f);
    EXPECT_EQ(empty.lo, 0);
    EXPECT_EQ(empty.hi, 0);
    EXPECT_EQ(empty.frac, 0.0f);
}

TEST(FramePosition, EqualNeighboursPlayTheLowerFrameAlone)
{
    // Between two positions 5e-7 apart the fraction would be about 0.6; it is 0 instead.
    const std::vector<float> flat{0.0f, 0.4f, 0.4f + 5e-7f, 1.0f};
    const FramePosition got = frame_position(flat.data(), 4, 0.4f + 3e-7f);
    // Both frames are still named; only the fraction is forced to 0.
    EXPECT_EQ(got.lo, 1);
    EXPECT_EQ(got.hi, 2);
    EXPECT_EQ(got.frac, 0.0f);
}
