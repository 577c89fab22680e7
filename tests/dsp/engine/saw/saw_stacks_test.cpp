// The saw stacks of several voices render side by side, a lane per voice (or, for one or two
// voices, their saws side by side), in the baseline, AVX2 and AVX-512 builds. Each voice must
// come out as it does alone: within rounding, since the sum across its saws goes in another
// order, with its phases and sub as they move alone. With the same voices beside it, a voice's
// samples must not depend on how the call's samples are split; a voice that ends early must
// keep its state from its last sample on; and a voice with a broken frequency must leave the
// others alone.
#include "support/difference_db.h"
#include "dsp/engine/osc/oscillator_tables.h"
#include "engine/saw/saw_stack.h"
#include "engine/saw/saw_stack_steps.h"
#include "engine/osc/sub_osc.h"
#include "common/wide_build.h"
#include "dsp/common/build_paths.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

using namespace zembrik::dsp;
using zembrik::test::BuildPath;
using zembrik::test::differenceDb;
using zembrik::test::kRoundingDifferenceDb;
using zembrik::test::kRoundingPhaseDistance;
using zembrik::test::phaseDistance;
using zembrik::test::sawTables;
using zembrik::test::sineTable;
using zembrik::test::UncheckedBuilds;

namespace {

constexpr size_t kSamples = 200;
constexpr double kRate = 96000.0;

// Voice v's inputs: a note of a chord with a slow vibrato, its own bloom and spread, the
// shared pulse, sub and noise levels (each crossing its gate), and its own noise draws. Voice
// 2 ends after 90 samples; voice 6 has a broken frequency for a stretch.
std::vector<VoiceOscillatorInputs> inputsOf(int v)
{
    std::vector<VoiceOscillatorInputs> inputs(kSamples);
    Rng rng{static_cast<uint32_t>(100 + v)};
    for (size_t i = 0; i < kSamples; ++i) {
        const double along = static_cast<double>(i) / kSamples;
        VoiceOscillatorInputs& in = inputs[i];
        in.frequencyHz = 110.0 * std::exp2(v * 5.0 / 12.0) * (1.0 + 0.003 * std::sin(0.07 * i + v));
        if (v == 6 && i >= 40 && i < 55)
            in.frequencyHz = i < 47 ? std::numeric_limits<double>::quiet_NaN() : 300000.0;
        in.detuneCents = 24.0f + (i / 60 == 1 ? 3.0f : 0.0f);
        in.bloom = 1.0f + 0.1f * static_cast<float>(v % 3) * static_cast<float>(along);
        in.extraSpreadCents = v % 2 == 0 ? 0.0f : 2.0f * static_cast<float>(along);
        in.pulse = i % 80 < 50 ? 0.4f : 0.0f;
        in.sub = i % 70 < 45 ? 0.5f : 0.0f;
        in.noise = i % 90 < 60 ? 0.05f : 0.0f;
        in.noiseDraw = drawNoise(rng);
    }
    return inputs;
}

size_t lengthOf(int v)
{
    return v == 2 ? 90 : kSamples;
}

VoiceOscillatorState startState(int v)
{
    VoiceOscillatorState state;
    for (int j = 0; j < kSawStackSize; ++j) {
        state.sawPhase[j] = std::fmod(0.13 * j + 0.07 * v, 1.0);
        state.walk[j] = 0.2f * j - 0.9f + 0.1f * v;
    }
    state.subPhase = 0.1 * v;
    return state;
}

struct Voices {
    std::array<std::vector<VoiceOscillatorInputs>, voiceCount> inputs;
    std::array<VoiceOscillatorState, voiceCount> states;
    std::array<std::vector<float>, voiceCount> samples; // left, right, left, right, ...
};

// voiceTotal voices with stacks of `saws` side by side over the samples, in calls of the
// lengths given in turn.
Voices renderTogether(int voiceTotal, const std::vector<size_t>& lengths, int saws = kSawStackSize)
{
    const SawStackSettings settings = sawStackSettings(saws, kRate, 2);
    Voices voices;
    for (int v = 0; v < voiceTotal; ++v) {
        voices.inputs[static_cast<size_t>(v)] = inputsOf(v);
        voices.states[static_cast<size_t>(v)] = startState(v);
    }
    std::vector<StereoLanes> out(kSamples);
    size_t at = 0;
    for (size_t call = 0; at < kSamples; ++call) {
        const size_t count = std::min(lengths[call % lengths.size()], kSamples - at);
        OscillatorLane lanes[voiceCount];
        for (int v = 0; v < voiceTotal; ++v) {
            const size_t length = lengthOf(v) > at ? std::min(lengthOf(v) - at, count) : 0;
            lanes[v] = {&voices.states[static_cast<size_t>(v)], voices.inputs[static_cast<size_t>(v)].data() + at, length};
        }
        renderSawStacks(lanes, voiceTotal, sawTables(), sineTable(), settings, count, out.data() + at);
        at += count;
    }
    for (int v = 0; v < voiceTotal; ++v)
        for (size_t i = 0; i < lengthOf(v); ++i) {
            voices.samples[static_cast<size_t>(v)].push_back(out[i].left[v]);
            voices.samples[static_cast<size_t>(v)].push_back(out[i].right[v]);
        }
    return voices;
}

// Voice v with a stack of `saws` by itself over its samples.
std::vector<float> renderAlone(int v, VoiceOscillatorState& state, int saws = kSawStackSize)
{
    const SawStackSettings settings = sawStackSettings(saws, kRate, 2);
    const std::vector<VoiceOscillatorInputs> inputs = inputsOf(v);
    state = startState(v);
    std::vector<StereoSample> out(lengthOf(v));
    renderSawStackRun(state, sawTables(), sineTable(), settings, inputs.data(), lengthOf(v), out.data());
    std::vector<float> samples;
    for (const StereoSample& s : out) {
        samples.push_back(s.left);
        samples.push_back(s.right);
    }
    return samples;
}

void expectSameState(const VoiceOscillatorState& got, const VoiceOscillatorState& expected)
{
    EXPECT_EQ(std::memcmp(got.sawPhase, expected.sawPhase, sizeof got.sawPhase), 0);
    EXPECT_EQ(std::memcmp(&got.subPhase, &expected.subPhase, sizeof got.subPhase), 0);
}

const int kVoiceTotals[] = {1, 2, 3, 4, 5, 7, 8};

struct Build {
    const char* name;
    bool wide;
    bool widest;
};

const Build kBuilds[] = {{"baseline", false, false}, {"wide", true, false}, {"AVX-512", true, true}};

// Selects a build for the life of a scope, and gives the full one back.
class BuildScope {
public:
    explicit BuildScope(const Build& build)
    {
        wideBuildAllowed = build.wide;
        widestBuildAllowed = build.widest;
    }
    ~BuildScope()
    {
        wideBuildAllowed = true;
        widestBuildAllowed = true;
    }
    BuildScope(const BuildScope&) = delete;
    BuildScope& operator=(const BuildScope&) = delete;
};

// Whether this CPU runs the build (the AVX-512 one takes the voices eight at a time); where it
// does not, it is noted for the test's skip.
bool runHere(const Build& build, UncheckedBuilds& unchecked)
{
    return !build.wide || unchecked.runHere(build.widest ? BuildPath::eightVoice : BuildPath::wide);
}

} // namespace

TEST(SawStacks, EachVoiceSoundsAsItDoesAlone)
{
    UncheckedBuilds unchecked;
    for (const Build& build : kBuilds) {
        if (!runHere(build, unchecked))
            continue;
        SCOPED_TRACE(build.name);
        BuildScope scope(build);
        for (int voiceTotal : kVoiceTotals) {
            SCOPED_TRACE(testing::Message() << voiceTotal << " voices");
            const Voices together = renderTogether(voiceTotal, {64});
            for (int v = 0; v < voiceTotal; ++v) {
                SCOPED_TRACE(testing::Message() << "voice " << v);
                VoiceOscillatorState alone;
                const std::vector<float> expected = renderAlone(v, alone);
                for (float x : together.samples[static_cast<size_t>(v)])
                    ASSERT_TRUE(std::isfinite(x));
                EXPECT_LT(differenceDb(together.samples[static_cast<size_t>(v)], expected), kRoundingDifferenceDb);
                // The phases move lane by lane as they do alone; the voice that ended early
                // keeps those of its last sample.
                expectSameState(together.states[static_cast<size_t>(v)], alone);
            }
        }
    }
    unchecked.skipIfAny();
}

TEST(SawStacks, SplittingTheCallsChangesNothing)
{
    UncheckedBuilds unchecked;
    for (const Build& build : kBuilds) {
        if (!runHere(build, unchecked))
            continue;
        SCOPED_TRACE(build.name);
        BuildScope scope(build);
        for (int voiceTotal : kVoiceTotals) {
            SCOPED_TRACE(testing::Message() << voiceTotal << " voices");
            const Voices whole = renderTogether(voiceTotal, {kSamples});
            for (const std::vector<size_t>& lengths : {std::vector<size_t>{1}, {13, 64, 3, 37}}) {
                const Voices split = renderTogether(voiceTotal, lengths);
                for (int v = 0; v < voiceTotal; ++v) {
                    SCOPED_TRACE(testing::Message() << "voice " << v << ", calls of " << lengths[0]);
                    ASSERT_EQ(split.samples[static_cast<size_t>(v)].size(), whole.samples[static_cast<size_t>(v)].size());
                    EXPECT_EQ(std::memcmp(split.samples[static_cast<size_t>(v)].data(), whole.samples[static_cast<size_t>(v)].data(),
                                          sizeof(float) * whole.samples[static_cast<size_t>(v)].size()),
                              0);
                    expectSameState(split.states[static_cast<size_t>(v)], whole.states[static_cast<size_t>(v)]);
                }
            }
        }
    }
    unchecked.skipIfAny();
}

// With a lane per voice (three voices or more), a frequency of -0 moves no phase: every phase
// keeps its bits, a phase of -0 its sign too, in every build.
TEST(SawStacks, AFrequencyOfMinusZeroLeavesEveryPhaseAsItIs)
{
    const SawStackSettings settings = sawStackSettings(kSawStackSize, kRate, 2);
    std::vector<VoiceOscillatorInputs> inputs(kRunLength);
    for (VoiceOscillatorInputs& in : inputs) {
        in.frequencyHz = -0.0;
        in.detuneCents = 24.0f;
    }
    UncheckedBuilds unchecked;
    for (const Build& build : kBuilds) {
        if (!runHere(build, unchecked))
            continue;
        SCOPED_TRACE(build.name);
        BuildScope scope(build);
        for (int voiceTotal : {3, 5, 8}) {
            SCOPED_TRACE(testing::Message() << voiceTotal << " voices");
            std::array<VoiceOscillatorState, voiceCount> start, states;
            OscillatorLane lanes[voiceCount];
            for (int v = 0; v < voiceTotal; ++v) {
                start[static_cast<size_t>(v)] = startState(v);
                for (int j = v % 2; j < kSawStackSize; j += 2)
                    start[static_cast<size_t>(v)].sawPhase[j] = -0.0;
                states[static_cast<size_t>(v)] = start[static_cast<size_t>(v)];
                lanes[v] = {&states[static_cast<size_t>(v)], inputs.data(), kRunLength};
            }
            StereoLanes out[kRunLength];
            renderSawStacks(lanes, voiceTotal, sawTables(), sineTable(), settings, kRunLength, out);
            for (int v = 0; v < voiceTotal; ++v) {
                SCOPED_TRACE(testing::Message() << "voice " << v);
                EXPECT_EQ(std::memcmp(states[static_cast<size_t>(v)].sawPhase, start[static_cast<size_t>(v)].sawPhase,
                                      sizeof start[0].sawPhase),
                          0);
            }
        }
    }
    unchecked.skipIfAny();
}

// A voice alone and each of two voices side by side play their saws side by side, a voice to a
// group of lanes, the lone voice's values in rows of its own: each of the two must give, to
// the bit, the samples and phases it gives alone, whichever group it takes, for every stack
// size, however the calls are split, in every build.
TEST(SawStacks, TwoVoicesSideBySideSoundAsEachAloneToTheBit)
{
    UncheckedBuilds unchecked;
    for (const Build& build : kBuilds) {
        if (!runHere(build, unchecked))
            continue;
        SCOPED_TRACE(build.name);
        BuildScope scope(build);
        for (int saws : {1, 3, 5, 7, 9}) {
            for (const std::vector<size_t>& lengths : {std::vector<size_t>{64}, {1}, {13, 64, 3, 37}}) {
                SCOPED_TRACE(testing::Message() << saws << " saws, calls of " << lengths[0]);
                const Voices pair = renderTogether(2, lengths, saws);
                for (int v = 0; v < 2; ++v) {
                    SCOPED_TRACE(testing::Message() << "voice " << v);
                    VoiceOscillatorState state;
                    const std::vector<float> alone = renderAlone(v, state, saws);
                    const std::vector<float>& together = pair.samples[static_cast<size_t>(v)];
                    ASSERT_EQ(together.size(), alone.size());
                    EXPECT_EQ(std::memcmp(together.data(), alone.data(), sizeof(float) * alone.size()), 0);
                    expectSameState(pair.states[static_cast<size_t>(v)], state);
                }
            }
        }
    }
    unchecked.skipIfAny();
}

// The subs alone side by side give each voice's sub as it sounds alone in the same build, to
// the bit; in the baseline build that is renderSub's (the wider builds fuse multiplies and
// adds).
TEST(SawStacks, SubsSideBySideAreEachVoicesSub)
{
    UncheckedBuilds unchecked;
    for (const Build& build : kBuilds) {
        if (!runHere(build, unchecked))
            continue;
        SCOPED_TRACE(build.name);
        BuildScope scope(build);
        for (int voiceTotal : kVoiceTotals) {
            SCOPED_TRACE(testing::Message() << voiceTotal << " voices");
            std::array<std::vector<VoiceOscillatorInputs>, voiceCount> inputs;
            std::array<VoiceOscillatorState, voiceCount> states;
            OscillatorLane lanes[voiceCount];
            for (int v = 0; v < voiceTotal; ++v) {
                inputs[static_cast<size_t>(v)] = inputsOf(v);
                states[static_cast<size_t>(v)] = startState(v);
                lanes[v] = {&states[static_cast<size_t>(v)], inputs[static_cast<size_t>(v)].data(), std::min<size_t>(lengthOf(v), kRunLength)};
            }
            StereoLanes out[kRunLength];
            renderSubs(lanes, voiceTotal, sineTable(), kRate, kRunLength, out);
            for (int v = 0; v < voiceTotal; ++v) {
                double alone = startState(v).subPhase;
                StereoSample expected[kRunLength];
                renderSubRun(alone, sineTable(), kRate, inputs[static_cast<size_t>(v)].data(), lanes[v].length, expected);
                double phase = startState(v).subPhase;
                for (size_t k = 0; k < lanes[v].length; ++k) {
                    const VoiceOscillatorInputs& in = inputs[static_cast<size_t>(v)][k];
                    const float sub = renderSub(phase, sineTable(), in.frequencyHz, kRate, in.sub);
                    ASSERT_EQ(out[k].left[v], expected[k].left) << "voice " << v << ", sample " << k;
                    ASSERT_EQ(out[k].right[v], expected[k].right) << "voice " << v << ", sample " << k;
                    if (!build.wide) {
                        ASSERT_EQ(out[k].left[v], sub) << "voice " << v << ", sample " << k;
                    }
                }
                EXPECT_EQ(states[static_cast<size_t>(v)].subPhase, alone) << "voice " << v;
                EXPECT_LT(phaseDistance(states[static_cast<size_t>(v)].subPhase, phase), kRoundingPhaseDistance) << "voice " << v;
            }
        }
    }
    unchecked.skipIfAny();
}

// The read levels are worked out in floats, several voices at once: within 5e-6 of a level of
// the level sawBandLevel gives in doubles (one above it, within 0..40), over the whole range
// of frequencies and detunes; a blend below the gate reads the lower level alone.
TEST(SawStacks, ReadLevelsInFloatsStayCloseToTheBandLevel)
{
    const SawStackSettings settings = sawStackSettings(9, kRate, 2);
    for (double frequency = 5.0; frequency < 60000.0; frequency *= 1.0007)
        for (float detune : {0.0f, 24.0f, -63.7f}) {
            double frequencies[voiceCount];
            for (int m = 0; m < voiceCount; ++m)
                frequencies[m] = frequency * (1.0 + 0.01 * m);
            // Four lanes of the frequencies from the first-th on, in floats.
            const auto lanes = [&](int first) {
                return Float4{static_cast<float>(frequencies[first]), static_cast<float>(frequencies[first + 1]),
                              static_cast<float>(frequencies[first + 2]), static_cast<float>(frequencies[first + 3])};
            };
            const Float4 detunes = Float4{} + std::fabs(detune);
            const SawReadLevels<Float4> levels[2] = {sawReadLevels(settings, lanes(0), detunes),
                                                     sawReadLevels(settings, lanes(4), detunes)};
            for (int m = 0; m < voiceCount; ++m) {
                const double exact = std::clamp(
                    sawBandLevel(frequencies[m], settings.harmonicCeilingHz, detune) + 1.0, 0.0, 40.0);
                const double read = levels[m / 4].at[m % 4] / kSawReadStride + levels[m / 4].blend[m % 4];
                const double blend = exact - std::floor(exact);
                const bool readsLevel = std::fabs(read - exact) < 5e-6;
                const bool readsLower = std::fabs(read - std::floor(exact)) < 5e-6;
                // Right at the gate, either is a read within the bound.
                const bool atGate = std::fabs(blend - kSawBlendGate) < 5e-6;
                ASSERT_TRUE(atGate ? readsLevel || readsLower : blend < kSawBlendGate ? readsLower : readsLevel)
                    << frequencies[m] << " Hz, " << detune << " cents: " << read << " for " << exact;
            }
        }
}
