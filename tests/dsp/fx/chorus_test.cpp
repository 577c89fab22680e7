#include "fx/chorus.h"

#include "zembrik_dsp.h"

#include "support/click_detector.h"
#include "support/test_signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

using zembrik::test::noise;

class ChorusTest : public ::testing::Test {
protected:
    ChorusTest() { chorus_set_sample_rate(chorus, 48000.0); }
    ~ChorusTest() override { chorus_free(chorus); }

    void process(std::vector<float>& left, std::vector<float>& right, float amount, float depth,
                 float rate)
    {
        chorus_process(chorus, left.data(), right.data(), left.size(), amount, depth, rate);
    }

    Chorus* chorus = chorus_new();
};

TEST_F(ChorusTest, LinesHoldSixtyMillisecondsPlusFourSamples)
{
    EXPECT_EQ(chorus->lineLeft.size(), 2884u);
    EXPECT_EQ(chorus->lineRight.size(), 2884u);
    Chorus* fresh = chorus_new();
    EXPECT_TRUE(fresh->lineLeft.empty());
    chorus_free(fresh);
}

TEST_F(ChorusTest, MonoInputGivesDifferentSides)
{
    std::vector<float> left = noise(4800, 1);
    std::vector<float> right = left;
    process(left, right, 1.0f, 0.5f, 0.8f);
    float largestDifference = 0.0f;
    for (size_t i = 0; i < left.size(); ++i)
        largestDifference = std::max(largestDifference, std::fabs(left[i] - right[i]));
    EXPECT_GT(largestDifference, 0.05f);
}

TEST_F(ChorusTest, BelowTheAmountThresholdAudioPassesBitIdentical)
{
    std::vector<float> left = noise(512, 2), right = noise(512, 3);
    const std::vector<float> leftIn = left, rightIn = right;
    process(left, right, 0.0004f, 1.0f, 1.0f);
    EXPECT_EQ(left, leftIn);
    EXPECT_EQ(right, rightIn);
    EXPECT_EQ(chorus->writeIndex, 0u);

    // After a run at full amount, amount 0 fades the wet part out and then bypasses with the
    // lines, phase and index frozen.
    process(left, right, 1.0f, 1.0f, 1.0f);
    std::vector<float> fadeLeft(8000, 0.1f), fadeRight(8000, 0.1f);
    process(fadeLeft, fadeRight, 0.0f, 1.0f, 1.0f);
    EXPECT_NE(fadeLeft.front(), 0.1f); // still wet at the start of the fade
    const uint32_t frozenIndex = chorus->writeIndex;
    const double frozenPhase = chorus->lfoPhase;
    left = leftIn;
    right = rightIn;
    process(left, right, 0.0f, 1.0f, 1.0f);
    EXPECT_EQ(left, leftIn);
    EXPECT_EQ(right, rightIn);
    EXPECT_EQ(chorus->writeIndex, frozenIndex);
    EXPECT_EQ(chorus->lfoPhase, frozenPhase);
}

// Rate 0 freezes the modulation at phase 0, where the first left tap sits exactly at the
// 9 ms base delay: an impulse on the left comes back as a single sample 432 samples later.
TEST_F(ChorusTest, RateZeroGivesStaticDelays)
{
    std::vector<float> left(1000, 0.0f), right(1000, 0.0f);
    left[0] = 1.0f;
    process(left, right, 1.0f, 0.0f, 0.0f);
    EXPECT_EQ(left[431], 0.0f);
    EXPECT_GT(left[432], 0.1f);
    EXPECT_EQ(left[433], 0.0f);
    EXPECT_EQ(chorus->lfoPhase, 0.0);
}

TEST_F(ChorusTest, DepthWidensTheModulation)
{
    const std::vector<float> input = noise(4800, 4);
    auto run = [&](float depth) {
        chorus_set_sample_rate(chorus, 48000.0);
        std::vector<float> left = input, right = input;
        process(left, right, 1.0f, depth, 2.0f);
        return left;
    };
    EXPECT_NE(run(0.0f), run(1.0f));
}

// A non-finite control is ignored: the block runs exactly as with the previous good value.
TEST_F(ChorusTest, NonFiniteControlsKeepTheLastGoodValues)
{
    const float nan = std::nanf(""), inf = std::numeric_limits<float>::infinity();
    const float good[3] = {0.8f, 0.6f, 1.3f};
    const std::vector<float> inLeft = noise(1024, 5), inRight = noise(1024, 6);

    auto run = [&](const float (&second)[3]) {
        chorus_set_sample_rate(chorus, 48000.0);
        std::vector<float> l1 = inLeft, r1 = inRight, l2 = inLeft, r2 = inRight;
        process(l1, r1, good[0], good[1], good[2]);
        process(l2, r2, second[0], second[1], second[2]);
        l2.insert(l2.end(), r2.begin(), r2.end());
        return l2;
    };
    const std::vector<float> expected = run(good);
    for (const float bad : {nan, inf, -inf}) {
        for (int field = 0; field < 3; ++field) {
            SCOPED_TRACE(testing::Message() << "field " << field << " = " << bad);
            float args[3] = {good[0], good[1], good[2]};
            args[field] = bad;
            EXPECT_EQ(run(args), expected);
        }
    }
}

// A tone runs through the chorus while it is off; when the amount comes up, the wet part
// enters without an edge. Without the input's fade the taps meet the boundary between the
// lines' old contents and the tone, and the wet part starts mid-wave.
TEST_F(ChorusTest, ComingBackTheWetPartEntersWithoutAnEdge)
{
    std::vector<float> left = zembrik::test::sine(24000, 441.0, 48000.0, 0.3f), right = left;
    const size_t resume = 9600;
    for (size_t start = 0; start < left.size(); start += 480)
        chorus_process(chorus, &left[start], &right[start], 480, start < resume ? 0.0f : 0.5f, 0.5f, 0.5f);
    const double spike = zembrik::test::spikeDb(zembrik::test::secondDifference(left), resume, resume + 2400, 96, 4);
    EXPECT_LT(spike, 6.0);
}

// A new depth moves every tap: the depth glides there (its whole range in half a second)
// instead of jumping, which threw the taps across the lines at once.
TEST_F(ChorusTest, ANewDepthGlidesInsteadOfJumping)
{
    std::vector<float> left = zembrik::test::sine(24000, 441.0, 48000.0, 0.3f), right = left;
    const size_t change = 9600;
    for (size_t start = 0; start < left.size(); start += 480)
        chorus_process(chorus, &left[start], &right[start], 480, 0.5f, start < change ? 0.3f : 0.5f, 0.5f);
    const double spike = zembrik::test::spikeDb(zembrik::test::secondDifference(left), change, change + 2400, 96, 4);
    EXPECT_LT(spike, 6.0);
    EXPECT_FLOAT_EQ(chorus->depthSamples, 48000.0f * (0.0062f * 0.5f + 0.0008f)); // there after 0.3 s
}

// What the lines held when the chorus stopped is gone when it comes back: after a loud sound
// up to the moment it stopped and a pause, silence comes back as silence.
TEST_F(ChorusTest, ComingBackNothingOfTheSoundBeforeThePauseIsHeard)
{
    std::vector<float> left = noise(9600, 9), right = noise(9600, 10);
    process(left, right, 1.0f, 0.5f, 0.5f);
    left = noise(9600, 11);
    right = noise(9600, 12);
    process(left, right, 0.0f, 0.5f, 0.5f); // fades out while the noise goes on
    process(left, right, 0.0f, 0.5f, 0.5f); // bypassed
    std::vector<float> silence(4800, 0.0f), silenceRight(4800, 0.0f);
    process(silence, silenceRight, 1.0f, 0.5f, 0.5f);
    EXPECT_EQ(*std::max_element(silence.begin(), silence.end()), 0.0f);
    EXPECT_EQ(*std::min_element(silenceRight.begin(), silenceRight.end()), 0.0f);
}

// Absurd but finite depths and rates must neither hang the read-position wrap nor carry
// the modulation phase out of range.
TEST_F(ChorusTest, AbsurdDepthOrRateStaysFiniteAndTerminates)
{
    struct Case {
        float depth, rate;
    };
    const Case cases[] = {{1e30f, 1.0f}, {-1e30f, 1.0f}, {1e6f, 1.0f}, {0.5f, 1e30f}, {0.5f, -1e30f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.depth << " " << c.rate);
        chorus_set_sample_rate(chorus, 48000.0);
        std::vector<float> left = noise(4096, 7), right = noise(4096, 8);
        process(left, right, 1.0f, c.depth, c.rate);
        for (size_t i = 0; i < left.size(); ++i) {
            ASSERT_TRUE(std::isfinite(left[i]) && std::isfinite(right[i])) << i;
            ASSERT_LT(std::fabs(left[i]) + std::fabs(right[i]), 8.0f) << i;
        }
        EXPECT_GE(chorus->lfoPhase, 0.0);
        EXPECT_LT(chorus->lfoPhase, 1.0);
    }
}

} // namespace
