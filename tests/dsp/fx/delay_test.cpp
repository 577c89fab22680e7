#include "fx/delay.h"

#include "zembrik_dsp.h"

#include "support/click_detector.h"
#include "support/test_signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

struct DelayArgs {
    float mix = 1.0f;
    float time = 0.01f;
    float feedback = 0.0f;
    float pingPong = 0.0f;
    float tone = 18000.0f;
};

using zembrik::test::noise;

class DelayTest : public ::testing::Test {
protected:
    ~DelayTest() override { delay_free(delay); }

    void process(std::vector<float>& left, std::vector<float>& right, const DelayArgs& a)
    {
        delay_process(delay, left.data(), right.data(), left.size(), a.mix, a.time, a.feedback,
                      a.pingPong, a.tone);
    }

    // Left and right output of an impulse of 1 on the left input at sample 0.
    std::pair<std::vector<float>, std::vector<float>> leftImpulse(size_t n, const DelayArgs& a)
    {
        std::vector<float> left(n, 0.0f), right(n, 0.0f);
        left[0] = 1.0f;
        process(left, right, a);
        return {left, right};
    }

    Delay* delay = delay_new();
};

size_t loudestAfterFirst(const std::vector<float>& x, size_t from, size_t to)
{
    size_t best = from;
    for (size_t i = from; i < to; ++i)
        if (std::fabs(x[i]) > std::fabs(x[best]))
            best = i;
    return best;
}

float peakIn(const std::vector<float>& x, size_t from, size_t to)
{
    float peak = 0.0f;
    for (size_t i = from; i < to; ++i)
        peak = std::max(peak, std::fabs(x[i]));
    return peak;
}

TEST_F(DelayTest, LinesHoldALittleOverFourSecondsAt48k)
{
    EXPECT_TRUE(delay->lineLeft.empty());
    delay_set_sample_rate(delay, 48000.0);
    EXPECT_EQ(delay->lineLeft.size(), 196803u);
    EXPECT_EQ(delay->lineRight.size(), 196803u);
}

// The first block after a sample-rate change uses its own time at once; the echo arrives
// that many samples later, one sample at the least and the line's end at the most.
TEST_F(DelayTest, EchoArrivesAfterTheTime)
{
    struct Case {
        float seconds;
        size_t expectedSamples;
    };
    const Case cases[] = {{0.0f, 1}, {0.01f, 480}, {10.0f, 196801}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        delay_set_sample_rate(delay, 48000.0);
        DelayArgs args;
        args.time = c.seconds;
        const size_t n = c.expectedSamples + 64;
        const auto [left, right] = leftImpulse(n, args);
        EXPECT_EQ(loudestAfterFirst(left, 1, n), c.expectedSamples);
        EXPECT_EQ(peakIn(left, 1, c.expectedSamples), 0.0f);
    }
}

TEST_F(DelayTest, TimeChangesGlideInsteadOfJumping)
{
    delay_set_sample_rate(delay, 48000.0);
    std::vector<float> left(4800, 0.0f), right(4800, 0.0f);
    process(left, right, DelayArgs{1.0f, 0.01f});
    DelayArgs longer;
    longer.time = 0.02f;
    const auto [echoLeft, echoRight] = leftImpulse(1200, longer);
    const size_t arrival = loudestAfterFirst(echoLeft, 1, 1200);
    EXPECT_GT(arrival, 480u);
    EXPECT_LT(arrival, 600u); // far from the 960 samples a jump would give
}

TEST_F(DelayTest, BelowTheMixThresholdAudioPassesBitIdentical)
{
    delay_set_sample_rate(delay, 48000.0);
    std::vector<float> left = noise(512, 1), right = noise(512, 2);
    const std::vector<float> leftIn = left, rightIn = right;
    process(left, right, DelayArgs{0.0004f});
    EXPECT_EQ(left, leftIn);
    EXPECT_EQ(right, rightIn);
    EXPECT_EQ(delay->writeIndex, 0u);

    // After running, a mix of 0 fades the echo out, then bypasses with the state frozen.
    process(left, right, DelayArgs{1.0f});
    std::vector<float> fade(8000, 0.0f), fadeRight(8000, 0.0f);
    process(fade, fadeRight, DelayArgs{0.0f});
    const uint32_t frozenIndex = delay->writeIndex;
    left = leftIn;
    right = rightIn;
    process(left, right, DelayArgs{0.0f});
    EXPECT_EQ(left, leftIn);
    EXPECT_EQ(right, rightIn);
    EXPECT_EQ(delay->writeIndex, frozenIndex);
    EXPECT_EQ(delay->smoothedMix, 0.0f);
}

// Out-of-range controls act exactly like the nearest limit; in-range ones still matter.
TEST_F(DelayTest, ControlsAreHeldToTheirRanges)
{
    struct Case {
        const char* what;
        DelayArgs a, b;
        bool same;
    };
    const Case cases[] = {
        {"feedback 1.5 acts as 0.92", {1, 0.002f, 1.5f}, {1, 0.002f, 0.92f}, true},
        {"feedback -1 acts as 0", {1, 0.002f, -1.0f}, {1, 0.002f, 0.0f}, true},
        {"tone 50 Hz acts as 200 Hz", {1, 0.002f, 0.5f, 0, 50}, {1, 0.002f, 0.5f, 0, 200}, true},
        {"tone 20 kHz acts as 18 kHz", {1, 0.002f, 0.5f, 0, 20000}, {1, 0.002f, 0.5f, 0, 18000}, true},
        {"ping-pong 1.7 acts as 1", {1, 0.002f, 0.9f, 1.7f}, {1, 0.002f, 0.9f, 1.0f}, true},
        {"ping-pong -2 acts as 0", {1, 0.002f, 0.9f, -2.0f}, {1, 0.002f, 0.9f, 0.0f}, true},
        {"feedback 0.9 differs from 0.92", {1, 0.002f, 0.9f}, {1, 0.002f, 0.92f}, false},
        {"tone 1 kHz differs from 200 Hz", {1, 0.002f, 0.5f, 0, 1000}, {1, 0.002f, 0.5f, 0, 200}, false},
    };
    const std::vector<float> inLeft = noise(4800, 3), inRight = noise(4800, 4);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<float> leftA = inLeft, rightA = inRight, leftB = inLeft, rightB = inRight;
        delay_set_sample_rate(delay, 48000.0);
        process(leftA, rightA, c.a);
        delay_set_sample_rate(delay, 48000.0);
        process(leftB, rightB, c.b);
        EXPECT_EQ(leftA == leftB && rightA == rightB, c.same);
    }
}

TEST_F(DelayTest, FullFeedbackStillDies)
{
    delay_set_sample_rate(delay, 48000.0);
    DelayArgs args{1.0f, 0.01f, 100.0f, 1.0f, 18000.0f};
    const auto [left, right] = leftImpulse(48000 * 2, args);
    const float early = std::max(peakIn(left, 0, 4800), peakIn(right, 0, 4800));
    const float late = std::max(peakIn(left, 86400, 96000), peakIn(right, 86400, 96000));
    EXPECT_LT(late, 0.1f * early);
}

TEST_F(DelayTest, PingPongAlternatesLeftRightLeft)
{
    delay_set_sample_rate(delay, 48000.0);
    DelayArgs args{1.0f, 0.01f, 0.7f, 1.0f, 18000.0f};
    const auto [left, right] = leftImpulse(1600, args);
    // Windows around the first three echoes at 480, 960 and 1440 samples.
    for (int echo = 1; echo <= 3; ++echo) {
        SCOPED_TRACE(echo);
        const size_t from = static_cast<size_t>(480 * echo - 20), to = static_cast<size_t>(480 * echo + 60);
        const float l = peakIn(left, from, to), r = peakIn(right, from, to);
        if (echo % 2 == 1)
            EXPECT_GT(l, 20.0f * r);
        else
            EXPECT_GT(r, 20.0f * l);
    }
}

TEST_F(DelayTest, WithoutPingPongTheChannelsStayApart)
{
    delay_set_sample_rate(delay, 48000.0);
    const auto [left, right] = leftImpulse(4800, DelayArgs{1.0f, 0.01f, 0.7f, 0.0f, 18000.0f});
    EXPECT_GT(peakIn(left, 1, 4800), 0.1f);
    EXPECT_EQ(peakIn(right, 0, 4800), 0.0f);
}

// A non-finite control is ignored: the block runs exactly as with the previous good value.
TEST_F(DelayTest, NonFiniteControlsKeepTheLastGoodValues)
{
    const float nan = std::nanf(""), inf = std::numeric_limits<float>::infinity();
    const DelayArgs good{0.7f, 0.004f, 0.6f, 0.3f, 3000.0f};
    const std::vector<float> inLeft = noise(1024, 5), inRight = noise(1024, 6);

    auto run = [&](const DelayArgs& second) {
        delay_set_sample_rate(delay, 48000.0);
        std::vector<float> l1 = inLeft, r1 = inRight, l2 = inLeft, r2 = inRight;
        process(l1, r1, good);
        process(l2, r2, second);
        l2.insert(l2.end(), r2.begin(), r2.end());
        return l2;
    };
    const std::vector<float> expected = run(good);
    for (const float bad : {nan, inf, -inf}) {
        for (int field = 0; field < 5; ++field) {
            SCOPED_TRACE(testing::Message() << "field " << field << " = " << bad);
            DelayArgs args = good;
            float* fields[] = {&args.mix, &args.time, &args.feedback, &args.pingPong, &args.tone};
            *fields[field] = bad;
            EXPECT_EQ(run(args), expected);
        }
    }

    // On a fresh delay every control is unset: all-NaN controls leave the audio as it is.
    Delay* fresh = delay_new();
    delay_set_sample_rate(fresh, 48000.0);
    std::vector<float> left = inLeft, right = inRight;
    delay_process(fresh, left.data(), right.data(), left.size(), nan, nan, nan, nan, nan);
    EXPECT_EQ(left, inLeft);
    EXPECT_EQ(right, inRight);
    delay_free(fresh);
}

// A tone runs through the delay while its mix is off; when the mix comes up, the first echo of
// the tone enters through the input's fade: no edge where the echo begins. Without the fade
// the lines hold silence up to the moment the delay came back and the echo starts mid-wave.
TEST_F(DelayTest, TheFirstEchoEntersWithoutAnEdge)
{
    delay_set_sample_rate(delay, 48000.0);
    std::vector<float> left = zembrik::test::sine(48000, 441.0, 48000.0, 0.3f), right = left;
    const size_t resume = 9600; // the mix comes up here; the echo follows 0.1 s later
    for (size_t start = 0; start < left.size(); start += 480) {
        const float mix = start < resume ? 0.0f : 0.5f;
        delay_process(delay, &left[start], &right[start], 480, mix, 0.1f, 0.0f, 0.0f, 18000.0f);
    }
    const double spike = zembrik::test::spikeDb(zembrik::test::secondDifference(left), resume, resume + 7200, 480, 48);
    EXPECT_LT(spike, 6.0);
}

// An echo waiting in the lines when the mix goes to zero sounds when the delay comes back: the
// bypass froze it where it stood.
TEST_F(DelayTest, AnEchoWaitingWhenTheMixWentToZeroSoundsWhenItComesBack)
{
    delay_set_sample_rate(delay, 48000.0);
    const DelayArgs on{1.0f, 0.5f, 0.0f, 0.0f, 18000.0f};
    DelayArgs off = on;
    off.mix = 0.0f;
    std::vector<float> left(4800, 0.0f), right(4800, 0.0f);
    left[0] = 1.0f;
    process(left, right, on); // the impulse waits 24000 samples in the lines
    std::fill(left.begin(), left.end(), 0.0f);
    for (int b = 0; b < 10; ++b)
        process(left, right, off); // the mix falls away, then the delay stops
    const uint32_t stopped = delay->writeIndex;
    process(left, right, off);
    ASSERT_EQ(delay->writeIndex, stopped) << "bypassed";
    // Back on: the echo arrives when 24000 samples have run through the delay in all.
    std::vector<float> later(24000 - stopped + 200, 0.0f), laterRight(later.size(), 0.0f);
    process(later, laterRight, on);
    EXPECT_EQ(loudestAfterFirst(later, 0, later.size()), 24000 - stopped);
    EXPECT_GT(peakIn(later, 0, later.size()), 0.5f);
}

TEST_F(DelayTest, ProcessingBeforeARateIsSetDoesNothing)
{
    std::vector<float> left = noise(256, 7), right = noise(256, 8);
    const std::vector<float> leftIn = left, rightIn = right;
    process(left, right, DelayArgs{});
    EXPECT_EQ(left, leftIn);
    EXPECT_EQ(right, rightIn);
}

} // namespace
