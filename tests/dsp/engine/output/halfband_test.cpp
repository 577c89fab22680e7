#include "engine/output/halfband.h"
#include "common/wide_build.h"
#include "dsp/common/build_paths.h"

#include "support/test_signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

using namespace zembrik::dsp;

using zembrik::test::BuildPath;
using zembrik::test::noise;
using zembrik::test::UncheckedBuilds;

namespace {

// Runs an internal-rate signal (even length) through a cleared history.
std::vector<float> decimate(const std::vector<float>& input)
{
    const HalfbandCoefficients coefficients = designHalfband();
    HalfbandHistory history;
    clearHalfband(history);
    std::vector<float> output(input.size() / 2);
    for (size_t i = 0; i < output.size(); ++i)
        output[i] = halfbandPush(history, input[2 * i], input[2 * i + 1], coefficients);
    return output;
}

// Steady-state gain for a sine near the given fraction of the internal rate, from the RMS of
// the output after the filter has filled. The frequency is moved to a whole number of
// cycles in the measured window so that the RMS of a sine is exactly amplitude / sqrt 2.
double sineGain(double cyclesPerInternalSample)
{
    constexpr size_t kSettle = 128;    // host samples
    constexpr size_t kMeasured = 4096; // host samples
    const double cycles = std::round(cyclesPerInternalSample * 2.0 * kMeasured);
    const double f = cycles / (2.0 * kMeasured);

    std::vector<float> input(2 * (kSettle + kMeasured));
    for (size_t n = 0; n < input.size(); ++n)
        input[n] = static_cast<float>(std::sin(2.0 * std::numbers::pi * f * double(n) + 0.3));
    const std::vector<float> output = decimate(input);

    double sumSquares = 0.0;
    for (size_t i = kSettle; i < output.size(); ++i)
        sumSquares += double(output[i]) * output[i];
    return std::sqrt(2.0 * sumSquares / kMeasured);
}

} // namespace

TEST(HalfbandDesign, MatchesTheKaiserHalfbandTaps)
{
    const HalfbandCoefficients c = designHalfband();
    EXPECT_NEAR(c.h[1], 0.317942, 1e-6);
    EXPECT_NEAR(c.h[3], -0.105003, 1e-6);
    EXPECT_NEAR(c.h[5], 0.061843, 1e-6);
    EXPECT_NEAR(c.h[63], -3.48e-6, 0.005e-6);

    double dcGain = 0.5;
    for (int k = 0; k < kHalfbandTapCount; ++k) {
        if (k % 2 == 0) {
            EXPECT_EQ(c.h[k], 0.0f) << "even tap " << k;
            continue;
        }
        const bool positive = (k / 2) % 2 == 0;  // 1, 5, 9, ... positive; 3, 7, 11, ... negative
        EXPECT_EQ(c.h[k] > 0.0f, positive) << "tap " << k;
        dcGain += 2.0 * c.h[k];
    }
    EXPECT_NEAR(dcGain, 1.0, 1e-6);
}

TEST(HalfbandDecimation, EvenImpulseComesOutAsExactlyHalfAfter31HostSamples)
{
    // j = 120 and 300 put the impulse after the 256-sample ring has wrapped.
    for (size_t j : {0u, 1u, 17u, 120u, 300u}) {
        std::vector<float> input(2 * 400, 0.0f);
        input[2 * j] = 1.0f;
        const std::vector<float> output = decimate(input);
        for (size_t m = 0; m < output.size(); ++m)
            EXPECT_EQ(output[m], m == j + 31 ? 0.5f : 0.0f) << "impulse at " << 2 * j << ", output " << m;
    }
}

TEST(HalfbandDecimation, OddImpulseComesOutAsTheTapPairs)
{
    const HalfbandCoefficients c = designHalfband();
    for (size_t j : {0u, 5u, 200u}) {
        std::vector<float> input(2 * 400, 0.0f);
        input[2 * j + 1] = 1.0f;
        const std::vector<float> output = decimate(input);

        std::vector<float> expected(output.size(), 0.0f);
        for (size_t k = 1; k < kHalfbandTapCount; k += 2) {
            expected[j + 31 - (k - 1) / 2] = c.h[k];
            expected[j + 32 + (k - 1) / 2] = c.h[k];
        }
        for (size_t m = 0; m < output.size(); ++m)
            EXPECT_EQ(output[m], expected[m]) << "impulse at " << 2 * j + 1 << ", output " << m;
    }
}

TEST(HalfbandDecimation, ClearingForgetsEarlierInput)
{
    const HalfbandCoefficients c = designHalfband();
    HalfbandHistory history;
    clearHalfband(history);
    for (int i = 0; i < 333; ++i)
        halfbandPush(history, 0.9f, -0.4f, c);

    clearHalfband(history);
    for (int i = 0; i < 200; ++i)
        ASSERT_EQ(halfbandPush(history, 0.0f, 0.0f, c), 0.0f) << "output " << i;
}

TEST(HalfbandDecimation, ConstantInputSettlesAtUnity)
{
    const std::vector<float> output = decimate(std::vector<float>(2 * 200, 1.0f));
    for (size_t m = 64; m < output.size(); ++m)
        EXPECT_NEAR(output[m], 1.0f, 1e-6f) << "output " << m;
}

TEST(HalfbandDecimation, HostNyquistPassesAtExactlyHalfGain)
{
    // A quarter of the internal rate: every odd tap pair sees equal and opposite samples
    // and cancels, leaving half the centre sample.
    const float a = std::sqrt(0.5f);
    const float pattern[4] = {a, -a, -a, a};  // cos(pi n / 2 + pi / 4) scaled
    std::vector<float> input(2 * 300);
    for (size_t n = 0; n < input.size(); ++n)
        input[n] = pattern[n % 4];
    const std::vector<float> output = decimate(input);
    for (size_t m = 64; m < output.size(); ++m)
        EXPECT_EQ(output[m], 0.5f * input[2 * m - 62]) << "output " << m;
}

TEST(HalfbandDecimation, SineSweepPassesThePassbandAndRejectsTheStopband)
{
    // Frequencies as fractions of the internal rate; the host Nyquist frequency is 0.25.
    for (double f : {0.001, 0.02, 0.05, 0.1, 0.15, 0.2})
        EXPECT_NEAR(sineGain(f), 1.0, 2e-4) << "passband " << f;

    // Everything from 0.28 up would fold back into the audible band; it must be > 95 dB down.
    // (The internal Nyquist frequency itself folds onto DC and is left out.)
    for (double f = 0.28; f < 0.495; f += 0.01) {
        const double gain = sineGain(f);
        EXPECT_LT(20.0 * std::log10(gain), -95.0) << "stopband " << f;
    }
}

namespace {

// The filter read straight off its definition, one output at a time, summed in the order
// the decimator promises: first tap pair, centre, then the pairs outwards. Samples before
// the start of the input are zero.
std::vector<float> decimateByDefinition(const std::vector<float>& input)
{
    const HalfbandCoefficients c = designHalfband();
    const auto x = [&](long n) { return n < 0 ? 0.0f : input[static_cast<size_t>(n)]; };
    std::vector<float> output(input.size() / 2);
    for (size_t m = 0; m < output.size(); ++m) {
        const long centre = 2 * static_cast<long>(m) - 62;
        float y = c.h[1] * (x(centre - 1) + x(centre + 1));
        y += 0.5f * x(centre);
        for (long k = 3; k < kHalfbandTapCount; k += 2)
            y += c.h[k] * (x(centre - k) + x(centre + k));
        output[m] = y;
    }
    return output;
}

// Decimates the input in blocks of the given host-sample lengths, repeated until it is used up.
std::vector<float> decimateInBlocks(const std::vector<float>& input, const std::vector<size_t>& blocks)
{
    const HalfbandCoefficients coefficients = designHalfband();
    HalfbandHistory history;
    std::vector<float> output(input.size() / 2);
    size_t done = 0;
    for (size_t b = 0; done < output.size(); ++b) {
        const size_t count = std::min(blocks[b % blocks.size()], output.size() - done);
        halfbandDecimate(history, input.data() + 2 * done, output.data() + done, count, coefficients);
        done += count;
    }
    return output;
}

struct WideBuildSwitch {
    explicit WideBuildSwitch(bool allowed) { wideBuildAllowed = allowed; }
    ~WideBuildSwitch() { wideBuildAllowed = true; }
};

} // namespace

TEST(HalfbandDecimation, AnySplitIntoBlocksGivesExactlyTheDefinition)
{
    const std::vector<float> input = noise(2 * 1000, 7);
    const std::vector<float> expected = decimateByDefinition(input);
    const std::vector<std::vector<size_t>> splits = {{1}, {3}, {7, 1, 30}, {63}, {64}, {65}, {100, 5}, {256}, {1000}};
    UncheckedBuilds unchecked;
    for (bool wide : {false, true}) {
        if (wide && !unchecked.runHere(BuildPath::wide))
            continue;
        const WideBuildSwitch build(wide);
        for (const auto& split : splits) {
            const std::vector<float> output = decimateInBlocks(input, split);
            for (size_t m = 0; m < output.size(); ++m)
                ASSERT_EQ(output[m], expected[m]) << "wide " << wide << ", first block " << split[0] << ", output " << m;
        }
    }
    unchecked.skipIfAny();
}

TEST(HalfbandDecimation, PushAndBlocksShareOneHistory)
{
    const std::vector<float> input = noise(2 * 300, 11);
    const std::vector<float> expected = decimateByDefinition(input);
    const HalfbandCoefficients c = designHalfband();
    HalfbandHistory history;
    std::vector<float> output(input.size() / 2);
    for (size_t m = 0; m < 40; ++m)
        output[m] = halfbandPush(history, input[2 * m], input[2 * m + 1], c);
    halfbandDecimate(history, input.data() + 80, output.data() + 40, 200, c);
    for (size_t m = 240; m < output.size(); ++m)
        output[m] = halfbandPush(history, input[2 * m], input[2 * m + 1], c);
    for (size_t m = 0; m < output.size(); ++m)
        ASSERT_EQ(output[m], expected[m]) << "output " << m;
}
