// A run of the saw stack must give, bit for bit, the samples and the state of the same
// number of one-sample calls, in each build, whatever the run's length and however its
// inputs move from sample to sample; the two builds agree within float rounding (the AVX2
// one fuses multiplies and adds).
#include "support/difference_db.h"
#include "engine/math/oscillator_math.h"
#include "dsp/engine/osc/oscillator_tables.h"
#include "engine/saw/saw_stack.h"
#include "common/wide_build.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

using namespace zembrik::dsp;
using zembrik::test::differenceDb;
using zembrik::test::kRoundingDifferenceDb;
using zembrik::test::kRoundingPhaseDistance;
using zembrik::test::phaseDistance;
using zembrik::test::sawTables;
using zembrik::test::sineTable;

namespace {

// How the inputs move over a render.
enum class Pitch {
    Steady,    // one frequency between two levels
    OnLevel,   // a frequency whose band level is a whole number: no blend
    Glide,     // 20 Hz to 20 kHz and back: every level, the phases wrapping often
    Vibrato,   // a few cents around a note, with the detune and spread moving too
    Detune,    // a held note whose detune moves for stretches: the read level moves alone
    Broken,    // NaN, infinite and negative frequencies: the slow wrap
};

struct Case {
    const char* name;
    int count;
    Pitch pitch;
    float pulse;   // the pulse at the start; it falls to 0 and rises back over the render
    bool extras;   // the sub and the noise, each crossing its gate
    double rate;
    uint32_t oversampling;
};

constexpr int kSamples = 700;

// A frequency whose band ratio is exactly 2 with no detune: the reads take level 4 alone.
double onLevelFrequency(double ceiling)
{
    const double scale = 1024.0 / ceiling;
    double frequency = 2.0 / scale;
    while (frequency * scale < 2.0)
        frequency = std::nextafter(frequency, 1e9);
    while (frequency * scale > 2.0)
        frequency = std::nextafter(frequency, 0.0);
    return frequency;
}

std::vector<VoiceOscillatorInputs> inputsOf(const Case& c)
{
    std::vector<VoiceOscillatorInputs> inputs(kSamples);
    Rng rng{777};
    const double onLevel = onLevelFrequency(harmonicCeilingHz(c.rate, c.oversampling));
    for (int i = 0; i < kSamples; ++i) {
        const double along = static_cast<double>(i) / kSamples;
        VoiceOscillatorInputs& in = inputs[static_cast<size_t>(i)];
        in.detuneCents = 24.0f;
        in.bloom = 1.0f;
        in.extraSpreadCents = 0.0f;
        switch (c.pitch) {
        case Pitch::Steady:
            in.frequencyHz = 523.25;
            break;
        case Pitch::OnLevel:
            in.detuneCents = 0.0f;
            in.extraSpreadCents = 6.0f;
            in.frequencyHz = onLevel;
            break;
        case Pitch::Glide:
            in.frequencyHz = 20.0 * std::exp2(10.0 * (along < 0.5 ? along : 1.0 - along) * 2.0);
            in.bloom = 1.0f + 0.5f * static_cast<float>(along);
            in.extraSpreadCents = 3.0f * static_cast<float>(along);
            break;
        case Pitch::Vibrato:
            in.frequencyHz = 330.0 * (1.0 + 0.004 * std::sin(0.05 * i));
            // Held for stretches and then stepped, as a smoother settles and moves again.
            in.detuneCents = 20.0f + static_cast<float>((i / 40) % 3);
            in.bloom = (i / 25) % 2 == 0 ? 1.0f : 1.25f;
            break;
        case Pitch::Detune:
            in.frequencyHz = 2637.0;
            in.detuneCents = (i / 30) % 2 == 0 ? 40.0f : 40.0f + 0.5f * static_cast<float>(i % 30);
            break;
        case Pitch::Broken: {
            const double broken[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                                     -3000.0, 250000.0, 440.0};
            in.frequencyHz = broken[(i / 9) % 5];
            break;
        }
        }
        // Down to 0 and back: the pulse crosses its gate both ways.
        in.pulse = c.pulse * static_cast<float>(std::fabs(1.0 - 2.0 * along));
        if (c.extras) {
            in.sub = (i / 50) % 4 == 3 ? 0.0f : 0.4f + 0.2f * static_cast<float>(along);
            in.noise = (i / 70) % 3 == 2 ? 0.0f : 0.05f;
            in.noiseDraw = drawNoise(rng);
        }
    }
    return inputs;
}

struct Take {
    std::vector<float> samples; // left, right, left, right, ...
    VoiceOscillatorState state;
};

VoiceOscillatorState startState()
{
    VoiceOscillatorState state;
    for (int j = 0; j < kSawStackSize; ++j) {
        state.sawPhase[j] = 0.11 * j + 0.005;
        state.walk[j] = 0.3f * j - 1.1f;
        state.walkTarget[j] = 1.5f - 0.2f * j;
    }
    state.subPhase = 0.93;
    return state;
}

// The walks move every kWalkInterval samples, as the engine moves them at its control steps,
// which no run spans.
constexpr size_t kWalkInterval = 64;

// The whole render in runs of the lengths given, repeated, each cut short at a walk step.
// Length 0 renders sample by sample.
Take render(const Case& c, const std::vector<size_t>& lengths, bool wide)
{
    wideBuildAllowed = wide;
    const SawStackSettings settings = sawStackSettings(c.count, c.rate, c.oversampling);
    const std::vector<VoiceOscillatorInputs> inputs = inputsOf(c);
    Take take{std::vector<float>(2 * kSamples), startState()};
    Rng walks{99};
    std::vector<StereoSample> out(kSamples);
    size_t at = 0;
    for (size_t run = 0; at < kSamples; ++run) {
        const size_t length = lengths[run % lengths.size()];
        const size_t nextStep = (at / kWalkInterval + 1) * kWalkInterval;
        const size_t n = std::min({length == 0 ? 1 : length, size_t{kSamples} - at, nextStep - at});
        if (length == 0)
            out[at] = renderSawStack(take.state, sawTables(), sineTable(), settings, inputs[at]);
        else
            renderSawStackRun(take.state, sawTables(), sineTable(), settings, inputs.data() + at, n, out.data() + at);
        at += n;
        if (at % kWalkInterval == 0)
            advanceSawWalks(take.state, walks, -3.0f, 3.0f);
    }
    wideBuildAllowed = true;
    for (size_t i = 0; i < kSamples; ++i) {
        take.samples[2 * i] = out[i].left;
        take.samples[2 * i + 1] = out[i].right;
    }
    return take;
}

// Same bits, NaN included.
void expectSame(const Take& got, const Take& expected)
{
    size_t firstDifference = got.samples.size();
    for (size_t i = 0; i < got.samples.size() && firstDifference == got.samples.size(); ++i)
        if (std::memcmp(&got.samples[i], &expected.samples[i], sizeof(float)) != 0)
            firstDifference = i;
    EXPECT_EQ(firstDifference, got.samples.size()) << "first different sample " << firstDifference / 2;
    EXPECT_EQ(std::memcmp(got.state.sawPhase, expected.state.sawPhase, sizeof got.state.sawPhase), 0);
    EXPECT_EQ(std::memcmp(&got.state.subPhase, &expected.state.subPhase, sizeof(double)), 0);
    EXPECT_EQ(std::memcmp(got.state.walk, expected.state.walk, sizeof got.state.walk), 0);
}

// Within rounding: the samples' difference far below the signal, the phases a hair apart,
// the walks (drawn outside either build) the same.
void expectClose(const Take& got, const Take& expected)
{
    EXPECT_LT(differenceDb(got.samples, expected.samples), kRoundingDifferenceDb);
    for (int j = 0; j < kSawStackSize; ++j)
        EXPECT_LT(phaseDistance(got.state.sawPhase[j], expected.state.sawPhase[j]), kRoundingPhaseDistance) << j;
    EXPECT_LT(phaseDistance(got.state.subPhase, expected.state.subPhase), kRoundingPhaseDistance);
    EXPECT_EQ(std::memcmp(got.state.walk, expected.state.walk, sizeof got.state.walk), 0);
}

const Case kCases[] = {
    {"nine, pulse, between levels", 9, Pitch::Steady, 0.35f, false, 96000.0, 2},
    {"nine, glide, extras", 9, Pitch::Glide, 0.35f, true, 96000.0, 2},
    {"nine, no pulse, glide", 9, Pitch::Glide, 0.0f, false, 48000.0, 1},
    {"nine, on a level", 9, Pitch::OnLevel, 0.5f, true, 96000.0, 2},
    {"nine, vibrato", 9, Pitch::Vibrato, 0.6f, true, 96000.0, 2},
    {"nine, broken frequencies", 9, Pitch::Broken, 0.5f, true, 96000.0, 2},
    {"nine, detune moving", 9, Pitch::Detune, 0.35f, false, 96000.0, 2},
    {"seven, glide", 7, Pitch::Glide, 1.0f, true, 48000.0, 1},
    {"seven, vibrato", 7, Pitch::Vibrato, 0.0f, false, 96000.0, 2},
    {"five, glide", 5, Pitch::Glide, 0.6f, false, 96000.0, 2},
    {"five, on a level", 5, Pitch::OnLevel, 0.0f, true, 44100.0, 1},
    {"three, vibrato", 3, Pitch::Vibrato, 0.2f, true, 44100.0, 1},
    {"three, broken frequencies", 3, Pitch::Broken, 0.0f, false, 96000.0, 2},
    {"one, glide", 1, Pitch::Glide, 0.2f, true, 96000.0, 2},
    {"one, steady", 1, Pitch::Steady, 0.0f, false, 48000.0, 1},
};

// Runs of 64 and the mixed lengths start away from the walk steps after their first cut.
const std::vector<size_t> kRunLengths[] = {{1}, {7}, {8}, {64}, {5, 64}, {64, 13, 3, 37, 1, 64, 9}};

} // namespace

TEST(SawStackRun, GivesTheSamplesAndStateOfOneSampleCalls)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        for (bool wide : {true, false}) {
            SCOPED_TRACE(wide ? "wide build" : "baseline build");
            const Take expected = render(c, {0}, wide);
            for (const auto& lengths : kRunLengths) {
                SCOPED_TRACE(testing::Message() << "runs of " << lengths[0] << (lengths.size() > 1 ? " and more" : ""));
                expectSame(render(c, lengths, wide), expected);
            }
        }
    }
}

TEST(SawStackRun, WideAndBaselineBuildsAgreeWithinRounding)
{
    if (!useWideBuild())
        GTEST_SKIP() << "this CPU runs the baseline build only";
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        expectClose(render(c, kRunLengths[5], true), render(c, kRunLengths[5], false));
    }
}

TEST(SawStackRun, OnLevelCaseReadsOneLevel)
{
    // The case above only covers the unblended read if its band level is a whole number.
    for (double ceiling : {harmonicCeilingHz(96000.0, 2), harmonicCeilingHz(44100.0, 1)})
        EXPECT_EQ(sawBandLevel(onLevelFrequency(ceiling), ceiling, 0.0f), 4.0f) << ceiling;
}

TEST(SawStackRun, AnEmptyRunLeavesEverythingAsItWas)
{
    const SawStackSettings settings = sawStackSettings(9, 96000.0, 2);
    VoiceOscillatorState state = startState();
    StereoSample out{1.0f, 2.0f};
    VoiceOscillatorInputs in;
    renderSawStackRun(state, sawTables(), sineTable(), settings, &in, 0, &out);
    const VoiceOscillatorState before = startState();
    EXPECT_EQ(std::memcmp(state.sawPhase, before.sawPhase, sizeof state.sawPhase), 0);
    EXPECT_EQ(state.subPhase, before.subPhase);
    EXPECT_EQ(out.left, 1.0f);
    EXPECT_EQ(out.right, 2.0f);
}
