#include "fx/dynamics.h"

#include "zembrik_dsp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

std::vector<float> noise(size_t n, uint32_t seed, float amplitude)
{
    std::vector<float> x(n);
    for (float& v : x) {
        seed = seed * 1664525u + 1013904223u;
        v = amplitude * (static_cast<float>(seed >> 8) / 8388608.0f - 1.0f);
    }
    return x;
}

class DynamicsTest : public ::testing::Test {
protected:
    ~DynamicsTest() override { dynamics_free(dynamics); }

    float process(std::vector<float>& left, std::vector<float>& right)
    {
        return dynamics_process(dynamics, left.data(), right.data(), left.size());
    }

    Dynamics* dynamics = dynamics_new();
};

TEST(DynamicsLookahead, IsTwoMillisecondsAndAtLeastOneSample)
{
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double rate;
        int samples;
    };
    const Case cases[] = {{44100.0, 88}, {48000.0, 96}, {96000.0, 192}, {100.0, 1},
                          {std::nan(""), 1}, {inf, 1}, {-48000.0, 1}, {0.0, 1}, {1e300, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(dynamics_lookahead_samples(c.rate), c.samples) << c.rate;
}

TEST_F(DynamicsTest, UnsizedStageReportsItsDefaultLookaheadAndPassesAudio)
{
    EXPECT_EQ(dynamics->lookahead, 72u);
    std::vector<float> left = noise(256, 1, 2.0f), right = noise(256, 2, 2.0f);
    const std::vector<float> leftIn = left, rightIn = right;
    EXPECT_EQ(process(left, right), 0.0f);
    EXPECT_EQ(left, leftIn);
    EXPECT_EQ(right, rightIn);
}

// The lookahead is the stage's whole latency: an impulse leaves it exactly L samples later.
TEST_F(DynamicsTest, LatencyIsExactlyTheLookahead)
{
    for (const double rate : {44100.0, 48000.0, 96000.0}) {
        SCOPED_TRACE(rate);
        dynamics_set_sample_rate(dynamics, rate);
        const size_t lookahead = static_cast<size_t>(dynamics_lookahead_samples(rate));
        EXPECT_EQ(dynamics->lookahead, lookahead);
        std::vector<float> left(512, 0.0f), right(512, 0.0f);
        left[0] = 0.1f;
        right[0] = -0.1f;
        process(left, right);
        for (size_t i = 0; i < left.size(); ++i) {
            EXPECT_EQ(left[i], i == lookahead ? 0.1f : 0.0f) << i;
            EXPECT_EQ(right[i], i == lookahead ? -0.1f : 0.0f) << i;
        }
    }
}

// Below the knee and the limiter threshold the stage is a pure delay: bit-identical samples.
TEST_F(DynamicsTest, QuietAudioPassesBitIdenticalButDelayed)
{
    dynamics_set_sample_rate(dynamics, 48000.0);
    const size_t n = 4800, lookahead = 96;
    std::vector<float> left = noise(n, 3, 0.45f), right = noise(n, 4, 0.45f);
    const std::vector<float> leftIn = left, rightIn = right;
    EXPECT_EQ(process(left, right), 0.0f);
    for (size_t i = 0; i < lookahead; ++i)
        ASSERT_EQ(left[i], 0.0f);
    EXPECT_TRUE(std::equal(left.begin() + lookahead, left.end(), leftIn.begin()));
    EXPECT_TRUE(std::equal(right.begin() + lookahead, right.end(), rightIn.begin()));
}

TEST(DynamicsKnee, IsTwoToOneWithASixDecibelSoftKnee)
{
    struct Case {
        float overThresholdDb, reductionDb;
    };
    const Case cases[] = {{-20.0f, 0.0f}, {-3.0f, 0.0f}, {0.0f, 0.375f},
                          {3.0f, 1.5f},   {9.0f, 4.5f},  {20.0f, 10.0f}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(zembrik::dsp::compressorReductionDb(c.overThresholdDb), c.reductionDb)
            << c.overThresholdDb;
    // The two pieces meet with equal value and slope at the knee's top.
    const float below = zembrik::dsp::compressorReductionDb(2.999f);
    const float above = zembrik::dsp::compressorReductionDb(3.001f);
    EXPECT_NEAR((above - below) / 0.002f, 0.5f, 1e-3f);
}

// Held levels: the compressor's gain follows the knee, the limiter catches what it leaves
// above its threshold, and the returned reduction is the two together.
TEST_F(DynamicsTest, HeldLevelsSettleOnTheCurve)
{
    auto knee = [](double u) { return u > 3 ? 0.5 * u : u > -3 ? (u + 3) * (u + 3) / 24 : 0.0; };
    for (const double level : {0.3, 0.7, 1.0, 1.5, 2.0}) {
        SCOPED_TRACE(level);
        dynamics_set_sample_rate(dynamics, 48000.0);
        // The onset overshoots before the 10 ms detector catches up, and the limiter then needs
        // a few of its 0.12 s release times to let go again.
        std::vector<float> left(96000, static_cast<float>(level)), right(96000, static_cast<float>(-level));
        process(left, right);
        std::vector<float> tailLeft(64, static_cast<float>(level)), tailRight(64, static_cast<float>(-level));
        const float reduction = process(tailLeft, tailRight);

        const double compressed = level * std::pow(10.0, -knee(20 * std::log10(level) + 3) / 20);
        const double expected = compressed > 0.912 ? 0.89832 : compressed;
        EXPECT_NEAR(tailLeft.back(), expected, 1e-3);
        EXPECT_NEAR(tailRight.back(), -expected, 1e-3);
        EXPECT_NEAR(reduction, 20 * std::log10(level / expected), 0.01);
    }
}

TEST_F(DynamicsTest, OutputNeverExceedsTheCeiling)
{
    dynamics_set_sample_rate(dynamics, 48000.0);
    // Loud noise with sudden bursts and single spikes after silence.
    std::vector<float> left = noise(48000, 5, 4.0f), right = noise(48000, 6, 1.0f);
    for (size_t i = 12000; i < 24000; ++i)
        left[i] = right[i] = 0.0f;
    left[18000] = 50.0f;
    right[21000] = -3.0f;
    process(left, right);
    for (size_t i = 0; i < left.size(); ++i) {
        ASSERT_LE(std::fabs(left[i]), zembrik::dsp::kDynamicsCeiling) << i;
        ASSERT_LE(std::fabs(right[i]), zembrik::dsp::kDynamicsCeiling) << i;
    }
}

// A lone 2.0 after silence: the lookahead lets the limiter pull its gain toward
// 0.89832 / 2 before the sample leaves, so it is limited rather than merely clipped.
TEST_F(DynamicsTest, LoneSpikeIsLimitedAndReported)
{
    dynamics_set_sample_rate(dynamics, 48000.0);
    std::vector<float> silence(4800, 0.0f), silenceRight(4800, 0.0f);
    EXPECT_EQ(process(silence, silenceRight), 0.0f);
    EXPECT_EQ(*std::max_element(silence.begin(), silence.end()), 0.0f);

    std::vector<float> left(256, 0.0f), right(256, 0.0f);
    left[0] = 2.0f;
    const float reduction = process(left, right);
    EXPECT_GT(left[96], 0.85f);
    EXPECT_LT(left[96], 0.912f);
    EXPECT_NEAR(reduction, 6.9f, 0.3f);
}

} // namespace
