#include "wt/factory/factory_helpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <vector>

using namespace zembrik::dsp;

namespace {

constexpr double kPi = std::numbers::pi;

float maxMagnitude(const Cycle& cycle)
{
    float peak = 0.0f;
    for (float sample : cycle)
        peak = std::max(peak, std::fabs(sample));
    return peak;
}

uint32_t bitsOf(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

} // namespace

TEST(FactoryHash, FixedValues)
{
    // Computed independently with 32-bit wrapping arithmetic and float32 rounding.
    struct Case {
        uint32_t k, seed;
        uint32_t unitBits, signedBits;
    };
    const Case cases[] = {
        {1, 0, 0x3dc8f7a1, 0x3def1b60},            // 0.09812856, 0.11675143
        {2, 3, 0x3f5e6e5d, 0x3f7c830e},            // 0.86887151, 0.98637474
        {7, 17, 0x3e9769ef, 0xbe88ca44},           // 0.29573008, -0.26716816
        {300, 31, 0x3f503bc2, 0xbeece310},         // 0.81341183, -0.46266985
        {0xFFFFFFFF, 0xFFFFFFFF, 0x3f4f12d4, 0x3f4cdecc},  // wrapping products
    };
    for (const Case& c : cases) {
        EXPECT_EQ(bitsOf(hash_unit(c.k, c.seed)), c.unitBits) << c.k << ", " << c.seed;
        EXPECT_EQ(bitsOf(hash_signed(c.k, c.seed)), c.signedBits) << c.k << ", " << c.seed;
    }
}

TEST(FactoryHash, SignedGateMatchesTheSparkleSets)
{
    // Harmonics 1..128 whose hash_signed exceeds 0.8 under the seeds 0 and 93: the sparse
    // sets a hashed spectrum draws from, fixed data that any change of the hash would move.
    auto gate = [](uint32_t seed) {
        std::vector<int> set;
        for (int k = 1; k <= 128; ++k)
            if (hash_signed(static_cast<uint32_t>(k), seed) > 0.8f)
                set.push_back(k);
        return set;
    };
    EXPECT_EQ(gate(0), (std::vector<int>{16, 18, 24, 29, 39, 40, 48, 65, 86, 98, 114, 119, 126}));
    EXPECT_EQ(gate(93), (std::vector<int>{25, 29, 42, 48, 54, 59, 66, 67, 68, 80, 119}));
}

TEST(FactoryHash, StaysInItsRange)
{
    for (uint32_t seed = 0; seed < 64; ++seed) {
        for (uint32_t k = 1; k <= 1024; ++k) {
            const float unit = hash_unit(k, seed);
            const float sign = hash_signed(k, seed);
            ASSERT_TRUE(unit >= 0.0f && unit <= 1.0f) << k << ", " << seed;
            ASSERT_TRUE(sign >= -1.0f && sign < 1.0f) << k << ", " << seed;
        }
    }
}

TEST(FactoryHelpers, FramePositionRunsFromZeroToOne)
{
    EXPECT_EQ(factory_frame_position(0), 0.0f);
    EXPECT_EQ(factory_frame_position(31), 1.0f);
}

TEST(FactoryHelpers, AdditiveCycleOfOneHarmonic)
{
    PartialList partials(3);
    partials[2] = {0.5f, 0.25f};  // harmonic 3, a quarter period ahead: 0.5 * cos
    const Cycle cycle = additive_cycle(partials);
    ASSERT_EQ(cycle.size(), static_cast<std::size_t>(kCycleLength));
    for (std::size_t n = 0; n < kCycleLength; ++n)
        ASSERT_NEAR(cycle[n], 0.5 * std::cos(2.0 * kPi * 3 * n / kCycleLength), 2e-6) << n;

    // The fundamental at phase 0 is the sine cycle, sample for sample.
    const Cycle fundamental = additive_cycle(PartialList{{1.0f, 0.0f}});
    EXPECT_EQ(fundamental, sine_cycle());
}

TEST(FactoryHelpers, AdditiveCycleSkipsZeroButNotNaN)
{
    const Cycle silent = additive_cycle(PartialList(64));
    EXPECT_EQ(silent, Cycle(kCycleLength, 0.0f));

    Cycle normalised = silent;
    normalize_peak(normalised);
    EXPECT_EQ(normalised, Cycle(kCycleLength, 0.0f));

    PartialList withNaN(2);
    withNaN[1].amplitude = std::numeric_limits<float>::quiet_NaN();
    const Cycle poisoned = additive_cycle(withNaN);
    EXPECT_TRUE(std::isnan(poisoned[0]));
    EXPECT_TRUE(std::isnan(poisoned[700]));
}

TEST(FactoryHelpers, NormalizePeak)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        std::vector<float> in;
        std::vector<float> out;
    };
    const Case cases[] = {
        {"positive peak", {0.5f, -0.25f, 2.0f}, {0.25f, -0.125f, 1.0f}},
        {"negative peak", {0.1f, -0.4f, 0.2f}, {0.25f, -1.0f, 0.5f}},
        {"below the floor", {2e-7f, -1e-7f}, {2e-7f / 1e-6f, -1e-7f / 1e-6f}},
        {"NaN does not count", {nan, 3.0f, -1.5f}, {nan, 1.0f, -0.5f}},
        {"all NaN", {nan, nan}, {nan, nan}},
        {"silent", {0.0f, 0.0f}, {0.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        std::vector<float> samples = c.in;
        normalize_peak(samples);
        for (std::size_t n = 0; n < samples.size(); ++n) {
            if (std::isnan(c.out[n]))
                EXPECT_TRUE(std::isnan(samples[n])) << c.what << " " << n;
            else
                EXPECT_EQ(samples[n], c.out[n]) << c.what << " " << n;
        }
    }

    // A real cycle ends with a largest magnitude of exactly 1.
    Cycle saw = saw_cycle();
    normalize_peak(saw);
    EXPECT_EQ(maxMagnitude(saw), 1.0f);
}

TEST(FactoryHelpers, RolloffWeights)
{
    struct Case {
        int k;
        float corner;
        float weight;
    };
    const Case cases[] = {
        {8, 8.0f, 0.5f},     // at the corner
        {1, 1.0f, 0.5f},
        {16, 8.0f, 0.2f},    // an octave above: 1 / (4 + 1)
        {3, 1.0f, 0.1f},     // 1 / (9 + 1)
        {4, 8.0f, 0.8f},     // an octave below: 1 / (1/4 + 1)
    };
    for (const Case& c : cases)
        EXPECT_EQ(rolloff(c.k, c.corner), c.weight) << c.k << " at " << c.corner;

    EXPECT_GT(rolloff(512, 1.0f), 0.0f);
    EXPECT_LE(rolloff(1, 508.0f), 1.0f);
    EXPECT_GT(rolloff(1, 508.0f), 0.99999f);
}

TEST(FactoryHelpers, FormantWeights)
{
    EXPECT_EQ(formant_gain(800.0f, 800.0f), 1.0f);
    // One width (0.1 * 800 + 80 = 160 Hz) from the centre, on either side.
    EXPECT_NEAR(formant_gain(960.0f, 800.0f), std::exp(-0.5), 1e-6);
    EXPECT_NEAR(formant_gain(640.0f, 800.0f), std::exp(-0.5), 1e-6);
    EXPECT_GT(formant_gain(110.0f, 2900.0f), 0.0f);

    // Harmonic 5 sits at 550 Hz; the formant placed on it weighs 1, 0.6 or 0.3, the others
    // are far enough away to count for nothing.
    struct Case {
        const char* what;
        float F1, F2, F3;
        double amplitude;
    };
    const Case cases[] = {
        {"first", 550.0f, 5000.0f, 9000.0f, (1.0 / 5) * 4 + 0.02 / 5},
        {"second", 5000.0f, 550.0f, 9000.0f, (0.6 / 5) * 4 + 0.02 / 5},
        {"third", 5000.0f, 9000.0f, 550.0f, (0.3 / 5) * 4 + 0.02 / 5},
        {"all three", 550.0f, 550.0f, 550.0f, (1.9 / 5) * 4 + 0.02 / 5},
        {"none", 5000.0f, 7000.0f, 9000.0f, 0.02 / 5},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(formant_amplitude(5, c.F1, c.F2, c.F3), c.amplitude, 1e-6) << c.what;
}

TEST(FactoryHelpers, BasicCycles)
{
    const Cycle sine = sine_cycle();
    EXPECT_EQ(sine[0], 0.0f);
    EXPECT_GT(sine[1], 0.0f);
    EXPECT_NEAR(sine[512], 1.0f, 1e-6);
    EXPECT_NEAR(sine[1536], -1.0f, 1e-6);

    // Away from their jumps the 512-harmonic series are close to the ideal waves (x in
    // cycles): the saw is pi * x for |x| < 0.5, the square sits at +-pi/4, and the pulse of
    // duty w without its mean is pi * (1 - w) inside the duty and -pi * w outside it.
    const Cycle saw = saw_cycle();
    EXPECT_EQ(saw[0], 0.0f);
    EXPECT_NEAR(saw[512], kPi / 4, 0.01);
    EXPECT_NEAR(saw[1536], -kPi / 4, 0.01);

    const Cycle square = square_cycle();
    EXPECT_NEAR(square[512], kPi / 4, 0.01);
    EXPECT_NEAR(square[1536], -kPi / 4, 0.01);

    const Cycle pulse = pulse_cycle(0.25f);
    EXPECT_NEAR(pulse[256], kPi * 0.75, 0.01);   // middle of the duty
    EXPECT_NEAR(pulse[1280], -kPi * 0.25, 0.01); // middle of the rest
    double mean = 0.0;
    for (float sample : pulse)
        mean += sample;
    EXPECT_NEAR(mean / kCycleLength, 0.0, 1e-4);
}

TEST(FactoryHelpers, InterpolateCycles)
{
    const Cycle a{1.0f, -2.0f, 0.5f};
    const Cycle b{3.0f, 2.0f, 0.5f};
    EXPECT_EQ(interpolate_cycles(a, b, 0.0f), a);
    EXPECT_EQ(interpolate_cycles(a, b, 0.5f), (Cycle{2.0f, 0.0f, 0.5f}));
    EXPECT_EQ(interpolate_cycles(a, b, 1.0f), b);
}

TEST(FactoryHelpers, BuildFramesVisitsEveryFrameInOrder)
{
    std::vector<int> visited;
    auto rampFrame = [&](int f, float t) {
        visited.push_back(f);
        EXPECT_EQ(t, factory_frame_position(f));
        return Cycle(kCycleLength, 0.5f * static_cast<float>(f + 1));
    };

    const FrameList normalised = build_frames(rampFrame);
    ASSERT_EQ(normalised.size(), 32u);
    for (const Cycle& frame : normalised)
        EXPECT_EQ(frame, Cycle(kCycleLength, 1.0f));

    visited.clear();
    const FrameList asBuilt = build_frames(rampFrame, FramePeak::asBuilt);
    ASSERT_EQ(asBuilt.size(), 32u);
    EXPECT_EQ(asBuilt[0][0], 0.5f);
    EXPECT_EQ(asBuilt[31][2047], 16.0f);
    for (int f = 0; f < 32; ++f)
        EXPECT_EQ(visited[static_cast<std::size_t>(f)], f);
}
