#include "fx/reverb.h"

#include "zembrik_dsp.h"

#include "support/alloc_counter.h"
#include "support/click_detector.h"
#include "support/test_signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

using zembrik::dsp::kDefaultReverbParams;

class ReverbTest : public ::testing::Test {
protected:
    ReverbTest() { reverb_set_sample_rate(reverb, 44100.0); }
    ~ReverbTest() override { reverb_free(reverb); }

    // The wet response to an impulse on the left input, left and right outputs one after
    // the other (n samples each).
    std::vector<float> leftImpulseResponse(size_t n)
    {
        std::vector<float> inLeft(n, 0.0f), inRight(n, 0.0f), out(2 * n, 0.0f);
        inLeft[0] = 1.0f;
        reverb_process(reverb, inLeft.data(), inRight.data(), out.data(), out.data() + n, n);
        return out;
    }

    Reverb* reverb = reverb_new();
};

float peak(const float* x, size_t n)
{
    float p = 0.0f;
    for (size_t i = 0; i < n; ++i)
        p = std::max(p, std::fabs(x[i]));
    return p;
}

TEST_F(ReverbTest, BufferLengthsFollowTheRate)
{
    const uint32_t left[] = {142, 107, 379, 277};
    const uint32_t right[] = {151, 114, 405, 296};
    const uint32_t base[] = {2341, 2720, 3144, 3523, 3938, 4308, 4758, 5128};
    for (size_t stage = 0; stage < 4; ++stage) {
        EXPECT_EQ(reverb->diffusersLeft[stage].buffer.size(), left[stage]) << stage;
        EXPECT_EQ(reverb->diffusersRight[stage].buffer.size(), right[stage]) << stage;
    }
    for (size_t line = 0; line < 8; ++line) {
        EXPECT_EQ(reverb->lines[line].baseLength, static_cast<float>(base[line])) << line;
        EXPECT_EQ(reverb->lines[line].buffer.size(), 2 * base[line] + 64) << line;
    }
    EXPECT_EQ(reverb->preDelayLine.size(), 13234u);

    reverb_set_sample_rate(reverb, 48000.0);
    EXPECT_EQ(reverb->smoothedPreDelay, 1057.0f); // 22 ms = 1056 samples, plus 1
}

TEST_F(ReverbTest, WritesOnlyTheWetSignalOnBothSides)
{
    const size_t n = 8192;
    std::vector<float> inLeft(n, 0.0f), inRight(n, 0.0f);
    std::vector<float> outLeft(n, 123.0f), outRight(n, 123.0f);
    inLeft[0] = 1.0f;
    reverb_process(reverb, inLeft.data(), inRight.data(), outLeft.data(), outRight.data(), n);
    // Nothing comes out before the shortest network line has passed the sound once.
    EXPECT_EQ(peak(outLeft.data(), 2000), 0.0f);
    EXPECT_EQ(peak(outRight.data(), 2000), 0.0f);
    EXPECT_GT(peak(outLeft.data(), n), 0.001f);
    EXPECT_GT(peak(outRight.data(), n), 0.001f);
}

TEST_F(ReverbTest, OutputsMayOverlapNothingButTheInputsMayShareABuffer)
{
    const size_t n = 64;
    std::vector<float> memory(6 * n, 0.0f);
    for (size_t i = 0; i < memory.size(); ++i)
        memory[i] = std::sin(0.1f * static_cast<float>(i));
    float* a = memory.data();
    float* b = a + 2 * n;
    float* c = a + 4 * n;

    struct Case {
        const char* what;
        const float *inLeft, *inRight;
        float *outLeft, *outRight;
        size_t n;
    };
    const Case refused[] = {
        {"left output is the left input", a, b, a, c, n},
        {"right output is the right input", a, b, c, b, n},
        {"left output is the right input", a, b, b, c, n},
        {"right output half over the left input", a, b, c, a + n / 2, n},
        {"outputs overlap each other", a, b, c, c + n / 2, n},
        {"null input", nullptr, b, c, c + n, n},
        {"null output", a, b, nullptr, c, n},
        {"zero length", a, b, c, c + n, 0},
    };
    for (const Case& r : refused) {
        SCOPED_TRACE(r.what);
        const std::vector<float> before = memory;
        reverb_process(reverb, r.inLeft, r.inRight, r.outLeft, r.outRight, r.n);
        EXPECT_EQ(memory, before);
    }
    reverb_process(nullptr, a, b, c, c + n, n);

    // One buffer feeding both inputs is fine; so are adjacent outputs.
    std::fill(c, c + 2 * n, 123.0f);
    reverb_process(reverb, a, a, c, c + n, n);
    EXPECT_EQ(peak(c, 2 * n), 0.0f); // processed: the first samples of a tail are silent
}

// Out-of-range settings act exactly like the nearest limit; the filter switches engage
// exactly beyond their thresholds.
TEST_F(ReverbTest, SettingsAreHeldToTheirRanges)
{
    auto with = [](auto change) {
        ReverbParams p = kDefaultReverbParams;
        p.preDelay = 0.0f; // keeps the responses short
        change(p);
        return p;
    };
    struct Case {
        const char* what;
        ReverbParams a, b;
        bool same;
    };
    const Case cases[] = {
        {"size 5 acts as 2", with([](ReverbParams& p) { p.size = 5; }), with([](ReverbParams& p) { p.size = 2; }), true},
        {"size 0.1 acts as 0.4", with([](ReverbParams& p) { p.size = 0.1f; }), with([](ReverbParams& p) { p.size = 0.4f; }), true},
        {"decay 100 acts as 30", with([](ReverbParams& p) { p.decay = 100; }), with([](ReverbParams& p) { p.decay = 30; }), true},
        {"decay 0 acts as 0.1", with([](ReverbParams& p) { p.decay = 0; }), with([](ReverbParams& p) { p.decay = 0.1f; }), true},
        {"pre-delay -1 acts as 0", with([](ReverbParams& p) { p.preDelay = -1; }), with([](ReverbParams& p) { p.preDelay = 0; }), true},
        {"damping 3 acts as 1", with([](ReverbParams& p) { p.damping = 3; }), with([](ReverbParams& p) { p.damping = 1; }), true},
        {"low cut 20.5 Hz is off", with([](ReverbParams& p) { p.lowCut = 20.5f; }), with([](ReverbParams& p) { p.lowCut = 0; }), true},
        {"high cut 19900 Hz is off", with([](ReverbParams& p) { p.highCut = 19900; }), with([](ReverbParams& p) { p.highCut = 1e9f; }), true},
        {"low cut 21 Hz is on", with([](ReverbParams& p) { p.lowCut = 21; }), with([](ReverbParams& p) { p.lowCut = 20; }), false},
        {"high cut 19899 Hz is on", with([](ReverbParams& p) { p.highCut = 19899; }), with([](ReverbParams& p) { p.highCut = 20000; }), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reverb_set_sample_rate(reverb, 44100.0);
        reverb_set_params(reverb, &c.a);
        const std::vector<float> a = leftImpulseResponse(6000);
        reverb_set_sample_rate(reverb, 44100.0);
        reverb_set_params(reverb, &c.b);
        const std::vector<float> b = leftImpulseResponse(6000);
        EXPECT_EQ(a == b, c.same);
    }
}

// The pre-delay glides to its new length and then rests on whole samples; 1 s acts as 0.3 s.
TEST_F(ReverbTest, PreDelayGlidesToWholeSamples)
{
    struct Case {
        float seconds, restingSamples;
    };
    const Case cases[] = {{0.05f, 2205.0f}, {0.1f, 4410.0f}, {1.0f, 13230.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        reverb_set_sample_rate(reverb, 44100.0);
        ReverbParams p = kDefaultReverbParams;
        p.preDelay = c.seconds;
        reverb_set_params(reverb, &p);
        leftImpulseResponse(64);
        EXPECT_GT(std::fabs(reverb->smoothedPreDelay - 1.0f - c.restingSamples), 1.0f); // gliding
        leftImpulseResponse(20000);
        EXPECT_EQ(reverb->smoothedPreDelay - 1.0f, c.restingSamples);
    }
}

// The size and the decay time follow a move as glides of their own, whatever the blocks and
// the rate: two stages of 0.25 s, so that after 0.1 s they have gone about 6 % of the way, the
// longest line's read point moves well under a sample per sample and the gains change
// smoothly; they then arrive exactly, with the gains of the new setting.
TEST_F(ReverbTest, SizeAndDecayGlideInSecondsAndArriveExactly)
{
    struct Case {
        double rate;
        size_t block;
    };
    const Case cases[] = {{44100.0, 64}, {44100.0, 1024}, {96000.0, 64}, {96000.0, 1000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, blocks of " << c.block);
        reverb_set_sample_rate(reverb, c.rate);
        ReverbParams p = kDefaultReverbParams;
        p.size = 1.25f;
        p.decay = 3.7f;
        reverb_set_params(reverb, &p);
        std::vector<float> in(c.block, 0.0f), out(2 * c.block, 0.0f);
        const auto run = [&](double seconds) {
            for (size_t done = 0; done < static_cast<size_t>(seconds * c.rate); done += c.block)
                reverb_process(reverb, in.data(), in.data(), out.data(), out.data() + c.block, c.block);
        };
        run(0.01); // nothing rings yet: the first block takes its settings at once
        EXPECT_EQ(reverb->smoothedSize.value, 1.25);
        EXPECT_EQ(reverb->smoothedDecay.value, 3.7f);

        p.size = 2.0f;
        p.decay = 11.2f;
        reverb_set_params(reverb, &p);
        double previous = reverb->smoothedSize.value;
        double fastest = 0.0; // the longest line's read point, samples per sample
        const size_t blocks = static_cast<size_t>(0.1 * c.rate) / c.block;
        for (size_t block = 0; block < blocks; ++block) {
            reverb_process(reverb, in.data(), in.data(), out.data(), out.data() + c.block, c.block);
            fastest = std::max(fastest, (reverb->smoothedSize.value - previous) * reverb->lines[7].baseLength
                                            / static_cast<double>(c.block));
            previous = reverb->smoothedSize.value;
        }
        const double t = static_cast<double>(blocks * c.block) / c.rate / 0.25;
        const double left = (1.0 + t) * std::exp(-t); // of the way: two stages of 0.25 s
        EXPECT_NEAR(reverb->smoothedSize.value, 2.0 - 0.75 * left, 1e-4);
        EXPECT_NEAR(reverb->smoothedDecay.value, 11.2 - (11.2 - 3.7) * left, 1e-3);
        EXPECT_LT(fastest, 0.3);

        run(6.0);
        EXPECT_EQ(reverb->smoothedSize.value, 2.0);
        EXPECT_EQ(reverb->smoothedDecay.value, 11.2f);
        // Each pass through a line loses 60 dB x its length / the decay time.
        for (const auto& line : reverb->lines)
            EXPECT_EQ(line.gain, static_cast<float>(std::pow(10.0, -3.0 * line.baseLength * 2.0f
                                                                         / (static_cast<double>(11.2f) * c.rate))));
    }
}

// Once its glides have arrived the reverb sounds exactly as one that was always there.
TEST_F(ReverbTest, ArrivedSettingsSoundAsIfTheyHadAlwaysBeenThere)
{
    const size_t block = 512, blocks = static_cast<size_t>(6.0 * 44100.0) / block;
    std::vector<float> silence(block, 0.0f), out(2 * block, 0.0f);
    const auto settle = [&](Reverb* r, const ReverbParams& from) {
        reverb_set_params(r, &from);
        reverb_process(r, silence.data(), silence.data(), out.data(), out.data() + block, block);
        const ReverbParams to{1.6f, 7.6f, 0.022f, 140.0f, 11000.0f, 0.6f};
        reverb_set_params(r, &to);
        for (size_t b = 1; b < blocks; ++b)
            reverb_process(r, silence.data(), silence.data(), out.data(), out.data() + block, block);
    };
    settle(reverb, {0.7f, 1.7f, 0.022f, 140.0f, 11000.0f, 0.6f});
    Reverb* always = reverb_new();
    reverb_set_sample_rate(always, 44100.0);
    settle(always, {1.6f, 7.6f, 0.022f, 140.0f, 11000.0f, 0.6f});

    const std::vector<float> sound = zembrik::test::noise(8 * block, 3u);
    std::vector<float> moved(2 * sound.size()), steady(2 * sound.size());
    reverb_process(reverb, sound.data(), sound.data(), moved.data(), moved.data() + sound.size(), sound.size());
    reverb_process(always, sound.data(), sound.data(), steady.data(), steady.data() + sound.size(), sound.size());
    EXPECT_EQ(moved, steady);
    reverb_free(always);
}

// A room moved while the reverb rings, by a little or a lot, bends the tail instead of
// breaking it: no spike in the second difference or above 12 kHz stands out of the tail more
// than a few dB over the tail's own when the room holds (a jump stands out by 20 dB and more).
TEST_F(ReverbTest, RoomMovedWhileRingingDoesNotCrackle)
{
    const double rate = 44100.0;
    const size_t block = 256, at = 40 * block, length = at + 256 * block; // the move, then 1.5 s
    // Over a pure tone a crackle stands out plainly.
    const std::vector<float> tone = zembrik::test::sine(length, 523.25, rate, 0.3f);
    struct Spikes {
        double secondDifference, above12kHz;
    };
    const auto spikesAfterMove = [&](float toSize, float toDecay) {
        reverb_set_sample_rate(reverb, rate);
        ReverbParams p{1.25f, 3.7f, 0.0f, 140.0f, 11000.0f, 0.6f};
        std::vector<float> left(length), right(length);
        for (size_t start = 0; start < length; start += block) {
            if (start == at) {
                p.size = toSize;
                p.decay = toDecay;
            }
            reverb_set_params(reverb, &p);
            reverb_process(reverb, tone.data() + start, tone.data() + start, left.data() + start, right.data() + start,
                           block);
        }
        const auto span = static_cast<size_t>(0.02 * rate), gap = static_cast<size_t>(0.002 * rate);
        using namespace zembrik::test;
        return Spikes{spikeDb(secondDifference(left), at, length, span, gap),
                      spikeDb(highPassed(left, 12000.0, rate), at, length, span, gap, 1e-4)};
    };
    const Spikes held = spikesAfterMove(1.25f, 3.7f);
    struct Move {
        const char* room; // "spaceSize" from 50 %
        float size, decay;
    };
    const Move moves[] = {{"to 51 %", 1.265f, 3.801f}, {"to 60 %", 1.4f, 4.8f}, {"to 100 %", 2.0f, 11.2f},
                          {"to 0 %", 0.5f, 1.2f}, {"size alone to 100 %", 2.0f, 3.7f}, {"decay alone to 11.2 s", 1.25f, 11.2f}};
    for (const Move& move : moves) {
        SCOPED_TRACE(move.room);
        const Spikes moved = spikesAfterMove(move.size, move.decay);
        EXPECT_LT(moved.secondDifference, held.secondDifference + 6.0);
        EXPECT_LT(moved.above12kHz, held.above12kHz + 6.0);
    }
}

// Schroeder backward integration of the impulse response's energy, fitted between -5 and
// -35 dB and extrapolated to 60 dB.
double measuredRt60(const std::vector<float>& left, const std::vector<float>& right, double rate)
{
    const size_t n = left.size();
    std::vector<double> remaining(n + 1, 0.0);
    for (size_t i = n; i-- > 0;)
        remaining[i] = remaining[i + 1] + double(left[i]) * left[i] + double(right[i]) * right[i];
    auto crossing = [&](double db) {
        for (size_t i = 0; i < n; ++i)
            if (10 * std::log10(remaining[i] / remaining[0]) < db)
                return static_cast<double>(i);
        return static_cast<double>(n);
    };
    return (crossing(-35.0) - crossing(-5.0)) / rate * 2.0;
}

// With the damping at its brightest and the input held to low frequencies (where the line
// damping loses nothing), the tail falls by 60 dB in the decay time.
TEST_F(ReverbTest, DecayTimeMatchesTheMeasuredRt60)
{
    for (const float decay : {0.5f, 1.5f}) {
        SCOPED_TRACE(decay);
        reverb_set_sample_rate(reverb, 44100.0);
        ReverbParams p = kDefaultReverbParams;
        p.decay = decay;
        p.damping = 0.0f;
        p.highCut = 300.0f;
        p.preDelay = 0.0f;
        reverb_set_params(reverb, &p);
        const size_t n = static_cast<size_t>(decay * 44100 * 1.2);
        const std::vector<float> out = leftImpulseResponse(n);
        const std::vector<float> left(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(n)), right(out.begin() + static_cast<std::ptrdiff_t>(n), out.end());
        EXPECT_NEAR(measuredRt60(left, right, 44100.0), decay, 0.1 * decay);
    }
}

// A non-finite setting is ignored; the others of the same block are taken.
TEST_F(ReverbTest, NonFiniteSettingsKeepTheirValues)
{
    const float nan = std::nanf(""), inf = std::numeric_limits<float>::infinity();
    const ReverbParams good{1.5f, 2.0f, 0.01f, 140.0f, 11000.0f, 0.4f};
    for (const float bad : {nan, inf, -inf}) {
        for (int field = 0; field < 6; ++field) {
            SCOPED_TRACE(testing::Message() << "field " << field << " = " << bad);
            reverb_set_sample_rate(reverb, 44100.0);
            reverb_set_params(reverb, &good);
            ReverbParams next{1.2f, 3.0f, 0.02f, 100.0f, 9000.0f, 0.5f};
            ReverbParams expected = next;
            reinterpret_cast<float*>(&next)[field] = bad;
            reinterpret_cast<float*>(&expected)[field] = reinterpret_cast<const float*>(&good)[field];
            reverb_set_params(reverb, &next);
            const std::vector<float> response = leftImpulseResponse(4096);
            EXPECT_EQ(std::memcmp(&reverb->params, &expected, sizeof expected), 0);
            EXPECT_TRUE(std::all_of(response.begin(), response.end(), [](float v) { return std::isfinite(v); }));
        }
    }
    reverb_set_params(reverb, nullptr);
    reverb_set_params(nullptr, &good);
}

// A cut-off at or below 0 Hz would make the input low-pass unstable.
TEST_F(ReverbTest, NegativeHighCutSilencesInsteadOfBlowingUp)
{
    ReverbParams p = kDefaultReverbParams;
    p.highCut = -5000.0f;
    reverb_set_params(reverb, &p);
    std::vector<float> in(20000, 0.5f), out(40000, 1.0f);
    reverb_process(reverb, in.data(), in.data(), out.data(), out.data() + 20000, 20000);
    EXPECT_EQ(peak(out.data(), out.size()), 0.0f);
}

TEST_F(ReverbTest, UnsizedReverbWritesSilence)
{
    const double inf = std::numeric_limits<double>::infinity();
    for (const double rate : {0.0, -44100.0, std::nan(""), inf, 500.0, 5e6, 1e15}) {
        SCOPED_TRACE(rate);
        Reverb* fresh = reverb_new();
        {
            zembrik::test::AllocationScope scope;
            reverb_set_sample_rate(fresh, rate);
            EXPECT_EQ(scope.count(), 0u);
        }
        reverb_free(fresh);

        reverb_set_sample_rate(reverb, 44100.0);
        reverb_set_sample_rate(reverb, rate);
        EXPECT_TRUE(reverb->preDelayLine.empty());
        std::vector<float> in(256, 0.5f), out(512, 123.0f);
        reverb_process(reverb, in.data(), in.data(), out.data(), out.data() + 256, 256);
        EXPECT_EQ(peak(out.data(), out.size()), 0.0f);
    }
}

TEST_F(ReverbTest, RateCallsAtAnUnchangedRateAndProcessingAllocateNothing)
{
    std::vector<float> in(1024, 0.0f), out(2048, 0.0f);
    in[0] = 1.0f;
    reverb_process(reverb, in.data(), in.data(), out.data(), out.data() + 1024, 1024);
    const std::vector<float> first = out;

    ReverbParams p = kDefaultReverbParams;
    zembrik::test::AllocationScope scope;
    reverb_set_sample_rate(reverb, 44100.0);
    reverb_process(reverb, in.data(), in.data(), out.data(), out.data() + 1024, 1024);
    EXPECT_EQ(out, first); // the re-sizing cleared the tail
    for (int block = 0; block < 8; ++block) {
        p.size = 0.5f + 0.2f * static_cast<float>(block);
        p.decay = 1.0f + static_cast<float>(block);
        reverb_set_params(reverb, &p);
        reverb_process(reverb, in.data(), in.data(), out.data(), out.data() + 1024, 1024);
    }
    EXPECT_EQ(scope.count(), 0u);
}

} // namespace
