// A run of the wavetable oscillators gives, bit for bit, the samples and the states of as many
// calls of one sample each, and both follow the oscillator's formulas worked one member at a
// time (bit for bit in the baseline build, within float rounding in the AVX2 build, which
// fuses multiplies and adds): each warp, one to three oscillators sounding, unison counts that
// fill one group of lanes, part of one or several, a crossfade running across runs, both
// routes, a gliding frequency with the per-call values ramping or steady (steady ratios of 1
// and 2 share the voice's steps), runs of several lengths, both builds.
#include "engine/wavetable/wavetable_osc.h"

#include "support/difference_db.h"
#include "engine/math/oscillator_math.h"
#include "common/wide_build.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

using namespace zembrik::dsp;
using zembrik::test::differenceDb;
using zembrik::test::kRoundingDifferenceDb;
using zembrik::test::kRoundingPhaseDistance;
using zembrik::test::phaseDistance;

namespace {

// Builds one run case's call setup and oscillator states from a fixed-seed generator, then renders
// the same 300 samples three ways: as one-sample calls, as runs of a chosen length, and as a
// scalar reference that works each unison member's formulas one by one. Each rendering starts from
// its own fresh setUp, so all three see identical values and states. The comparisons demand
// identical bits, or agreement within float rounding where the wide build fuses multiplies and
// adds. A fixture parameterised on the build runs every case in both, and a last test covers an
// empty run and oscillators with no built cycle. States bundles one VoiceOscState per oscillator
// so a rendering's final state can be copied and compared.
struct States {
    VoiceOscState osc[voiceOscillatorCount];
};

// Arrays given fewer initializers than oscillators are filled with zero, so {false} or {} leaves
// every remaining oscillator on the filtered route. The trailing fields keep their defaults unless
// a case lists them in this order.
struct RunCase {
    const char* name;
    int count[voiceOscillatorCount];         // unison members; 0: the oscillator does not sound
    WarpMode warp[voiceOscillatorCount];
    // A value of 1 means no fade is running. Below 1 the fade gains 1/256 a sample, so 0.75 ends
    // after 64 samples, 0.95 after 13, and 0.1 after 231, all within the 300 rendered.
    float crossfade[voiceOscillatorCount];   // where each oscillator's crossfade starts
    bool direct[voiceOscillatorCount];
    double glide = 0.0;                      // relative change of the frequency per sample
    double frequencyHz = 220.0;
    bool steadyDetune = false;               // the members' cents stay put over the whole render
    bool steadyPans = false;                 // and their gains
    bool firstCentsMove = false;             // with steadyDetune: but the first oscillator's cents ramp
    bool steadyRatios = false;               // the ratios (1, 1.5, 2) stay put over the whole render
};

// The 70000 Hz cases give the third oscillator, at ratio 2 or a little more, about 140000 / 96000
// ≈ 1.46 cycles a sample. At 55000 Hz only that oscillator passes one cycle: 110000 / 96000 ≈
// 1.15, while the second's ratio of 1.5 gives about 0.86.
const RunCase kCases[] = {
    {"one oscillator, one member", {1, 0, 0}, {WarpMode::off, WarpMode::off, WarpMode::off}, {1, 1, 1}, {false}},
    {"one oscillator, two members, bend", {0, 2, 0}, {WarpMode::off, WarpMode::bend, WarpMode::off}, {1, 1, 1},
     {false, true, false}},
    {"eight members, sync and fading", {0, 0, 8}, {WarpMode::off, WarpMode::off, WarpMode::sync}, {1, 1, 0.1f}, {}},
    {"sixteen members, formant, gliding", {16, 0, 0}, {WarpMode::formant, WarpMode::off, WarpMode::off}, {1, 1, 1},
     {true}, 0.002},
    {"two oscillators, pulse width and squeeze", {8, 16, 0}, {WarpMode::pulseWidth, WarpMode::squeeze, WarpMode::off},
     {0.9f, 1, 1}, {false, true, false}, -0.001},
    {"three oscillators as the full patch", {8, 8, 8}, {WarpMode::bend, WarpMode::formant, WarpMode::squeeze},
     {1, 1, 1}, {false, true, false}, 0.0005},
    {"three oscillators, quantize, fades ending mid-run", {16, 5, 11},
     {WarpMode::quantize, WarpMode::bend, WarpMode::off}, {0.75f, 0.2f, 0.95f}, {true, false, true}},
    {"three oscillators on one route, odd counts", {3, 9, 13}, {WarpMode::sync, WarpMode::pulseWidth, WarpMode::squeeze},
     {1, 0.0f, 1}, {false, false, false}, 0.001},
    {"phases moving more than a cycle a sample", {2, 0, 7}, {WarpMode::off, WarpMode::off, WarpMode::formant},
     {1, 1, 1}, {false, false, true}, 0.0, 70000.0},
    {"steady detune and pans, gliding", {8, 16, 3}, {WarpMode::bend, WarpMode::off, WarpMode::quantize},
     {1, 0.5f, 1}, {false, true, false}, 0.001, 220.0, true, true},
    {"steady detune, phases moving more than a cycle a sample", {8, 3, 0},
     {WarpMode::off, WarpMode::sync, WarpMode::off}, {1, 1, 1}, {true, false, false}, 0.0, 70000.0, true},
    {"steady pans", {4, 8, 16}, {WarpMode::formant, WarpMode::squeeze, WarpMode::sync}, {1, 1, 0.6f},
     {false, false, true}, 0.0, 440.0, false, true},
    {"steady detune, fading", {1, 8, 12}, {WarpMode::squeeze, WarpMode::formant, WarpMode::sync}, {0.3f, 1, 0.99f},
     {true, false, false}, 0.0, 330.0, true},
    {"steady detune but the first oscillator's cents", {8, 5, 16}, {WarpMode::bend, WarpMode::off, WarpMode::sync},
     {1, 0.4f, 1}, {false, true, false}, 0.0, 220.0, true, false, true},
    {"steady detune, only the highest oscillator moving more than a cycle a sample", {8, 16, 3},
     {WarpMode::off, WarpMode::formant, WarpMode::off}, {1, 1, 0.5f}, {false, false, true}, 0.0, 55000.0, true},
    {"steady ratios, detune and pans, gliding", {8, 8, 8}, {WarpMode::bend, WarpMode::off, WarpMode::sync}, {1, 1, 1},
     {false, true, false}, 0.001, 220.0, true, true, false, true},
    {"steady ratios, the detune and pans ramping, fading", {16, 3, 8},
     {WarpMode::formant, WarpMode::squeeze, WarpMode::off}, {0.5f, 1, 1}, {true, false, false}, 0.0005, 330.0, false,
     false, false, true},
};

// Run lengths of 7, 8 and 64 do not divide 300, so the final run is shorter (6, 4 and 44 samples);
// 100 divides it evenly, and 1 matches the one-sample calls.
const size_t kRunLengths[] = {1, 7, 8, 64, 100};
constexpr double kRate = 96000.0;
constexpr size_t kSamples = 300;

// Deterministic numbers in [0, 1).
struct Numbers {
    uint32_t state = 12345;
    float next()
    {
        // A 32-bit linear congruential step whose wrap modulo 2^32 comes from unsigned overflow.
        // Keeping the top 24 bits and dividing by 2^24 gives values that float holds exactly, so
        // the result never rounds up to 1.
        state = state * 1664525u + 1013904223u;
        return static_cast<float>(state >> 8) / 16777216.0f;
    }
};

// Each cycle sums a sine at the given harmonic and offset at 0.7 with a seventh harmonic at 0.2,
// so no sample exceeds 0.9 in size. The first guard samples are copied past the end so a
// four-point read that starts near the end needs no wrap.
void fillCycle(PlayedCycle& cycle, double harmonic, double offset)
{
    for (size_t n = 0; n < kCycleLength; ++n) {
        const double x = static_cast<double>(n) / kCycleLength;
        cycle[n] = static_cast<float>(0.7 * std::sin(6.283185307179586 * harmonic * x + offset) +
                                      0.2 * std::sin(6.283185307179586 * 7.0 * x));
    }
    for (size_t q = 0; q < kCycleWrapGuard; ++q)
        cycle[kCycleLength + q] = cycle[q];
}

// Every value comes from one generator in a fixed order, which is why repeated calls for a case
// agree. When a change is held steady, no number is drawn for it, so steady and moving cases use
// different sequences. All maxUnison members get values, including those past count. Warp amounts
// are 0.3, 0.5 and 0.7; starting ratios are 1, 1.5 and 2. A built generation of 1 marks each cycle
// as built.
void setUp(const RunCase& c, WavetableCallSetup& setup, States& states)
{
    Numbers numbers;
    setup.rate = kRate;
    for (int k = 0; k < voiceOscillatorCount; ++k) {
        WavetableOscCall& osc = setup.osc[k];
        osc.sounds = c.count[k] > 0;
        osc.direct = c.direct[k];
        osc.count = c.count[k];
        osc.warp = phaseWarpOf(static_cast<int32_t>(c.warp[k]), 0.3f + 0.2f * static_cast<float>(k));
        osc.ratioFrom = 1.0f + 0.5f * static_cast<float>(k);
        osc.ratioChange = c.steadyRatios ? 0.0f : 0.01f;
        for (int j = 0; j < maxUnison; ++j) {
            osc.centsFrom[j] = 30.0f * (numbers.next() - 0.5f);
            osc.centsChange[j] = c.steadyDetune && !(c.firstCentsMove && k == 0) ? 0.0f : numbers.next() - 0.5f;
            osc.position[j] = 2.0f * numbers.next() - 1.0f;
            osc.leftFrom[j] = numbers.next();
            osc.leftChange[j] = c.steadyPans ? 0.0f : 0.1f * (numbers.next() - 0.5f);
            osc.rightFrom[j] = numbers.next();
            osc.rightChange[j] = c.steadyPans ? 0.0f : 0.1f * (numbers.next() - 0.5f);
        }
        VoiceOscState& state = states.osc[k];
        fillCycle(state.cycle, 1.0 + k, 0.3);
        fillCycle(state.previousCycle, 2.0 + k, 1.1);
        state.builtGeneration = 1;
        state.crossfade = c.crossfade[k];
        for (double& phase : state.unisonPhase)
            phase = numbers.next();
    }
}

// The ramp climbs from 1/50 to 1 and restarts every 50 samples: sample 49 gets 1 and sample 50
// gets 0.02. The per-call values thus jump inside and across runs. With a glide of 0.002, sample
// 299 plays 220 × 1.598 ≈ 351.6 Hz.
std::vector<WavetableVoiceInputs> inputsOf(const RunCase& c)
{
    std::vector<WavetableVoiceInputs> in(kSamples);
    for (size_t i = 0; i < kSamples; ++i) {
        in[i].frequencyHz = c.frequencyHz * (1.0 + c.glide * static_cast<double>(i));
        in[i].ramp = static_cast<float>(i % 50 + 1) / 50.0f;
        in[i].bloom = c.steadyDetune ? 1.1f : 1.0f + 0.001f * static_cast<float>(i);
        in[i].extraSpreadCents = c.steadyDetune ? 2.5f : 0.01f * static_cast<float>(i);
    }
    return in;
}

struct Rendered {
    std::vector<WavetableBuses> out;
    States states;
};

Rendered renderRuns(const RunCase& c, size_t run)
{
    WavetableCallSetup setup;
    Rendered r;
    setUp(c, setup, r.states);
    const std::vector<WavetableVoiceInputs> in = inputsOf(c);
    r.out.resize(kSamples);
    // Each run reads its inputs and writes its outputs at the same offset. The last run is cut to
    // the samples left, and the states carry over from one run to the next.
    for (size_t first = 0; first < kSamples; first += run) {
        renderWavetableOscillatorsRun(r.states.osc, setup, in.data() + first, std::min(run, kSamples - first),
                                      r.out.data() + first);
    }
    return r;
}

// One call per sample is the reference the runs must reproduce exactly.
Rendered renderSamples(const RunCase& c)
{
    WavetableCallSetup setup;
    Rendered r;
    setUp(c, setup, r.states);
    const std::vector<WavetableVoiceInputs> in = inputsOf(c);
    for (size_t i = 0; i < kSamples; ++i)
        r.out.push_back(renderWavetableOscillators(r.states.osc, setup, in[i]));
    return r;
}

// The formulas one member at a time: the phase moved in double by the detune's frequency
// factor and wrapped, warped and read in float, crossfaded and panned; member m adds into
// lane m % 8 of its bus, and the eight lanes are added as a tree.
Rendered renderMembers(const RunCase& c)
{
    WavetableCallSetup setup;
    Rendered r;
    setUp(c, setup, r.states);
    const std::vector<WavetableVoiceInputs> in = inputsOf(c);
    for (size_t i = 0; i < kSamples; ++i) {
        // Indexed as [route][side][lane]: route 0 is direct and 1 filtered, side 0 left and 1
        // right, lane m % 8. Member 9, for example, adds into lane 1.
        float bus[2][2][8] = {}; // direct, filtered; left, right; lane
        for (int k = 0; k < voiceOscillatorCount; ++k) {
            const WavetableOscCall& osc = setup.osc[k];
            VoiceOscState& state = r.states.osc[k];
            if (!osc.sounds)
                continue;
            const float ramp = in[i].ramp;
            // The per-call ratio ramps with the same factor as the cents and pans, and the step is
            // worked in double before the detune factor scales it.
            const double cyclesPerSample = (osc.ratioFrom + osc.ratioChange * ramp) * in[i].frequencyHz / setup.rate;
            float lanes[2][8] = {};
            for (int m = 0; m < osc.count; ++m) {
                const float cents = (osc.centsFrom[m] + osc.centsChange[m] * ramp) * in[i].bloom +
                                    osc.position[m] * in[i].extraSpreadCents;
                // Only the phase is kept in double. It is cut to float just for the warp and the
                // read, so phase error does not accumulate in float.
                state.unisonPhase[m] = wrapPhase(state.unisonPhase[m] + centFactor(cents) * cyclesPerSample);
                const float position =
                    warpedPhase(osc.warp, static_cast<float>(state.unisonPhase[m])) * static_cast<float>(kCycleLength);
                const int index = static_cast<int>(position);
                const float t = position - static_cast<float>(index);
                const auto read = [&](const PlayedCycle& cycle) {
                    // The mask stands in for a modulo only because kCycleLength is a power of two.
                    // An index of 0 starts at the cycle's last sample and reads on into the guard
                    // copies.
                    const float* y = cycle.data() + ((index - 1) & (kCycleLength - 1));
                    return catmullRom(y[0], y[1], y[2], y[3], t);
                };
                float value = read(state.cycle);
                // The previous cycle is read only while a fade runs. Once the fade reaches 1 the
                // value is the new cycle alone, not a mix weighted 0 and 1.
                if (state.crossfade < 1.0f) {
                    const float before = read(state.previousCycle);
                    value = before + (value - before) * state.crossfade;
                }
                lanes[0][m % 8] += value * (osc.leftFrom[m] + osc.leftChange[m] * ramp);
                lanes[1][m % 8] += value * (osc.rightFrom[m] + osc.rightChange[m] * ramp);
            }
            // The fade steps once per sample, after every member has read with the same weight,
            // and is capped at 1: 0.95 + 13/256 would be about 1.0008.
            if (state.crossfade < 1.0f)
                state.crossfade = std::min(state.crossfade + 1.0f / 256.0f, 1.0f);
            for (int side = 0; side < 2; ++side)
                for (int l = 0; l < 8; ++l)
                    bus[osc.direct ? 0 : 1][side][l] += lanes[side][l];
        }
        const auto total = [](const float (&s)[8]) {
            // Float addition is not associative, so only this exact pairing of lanes can match a
            // build's sums bit for bit.
            return ((s[0] + s[4]) + (s[2] + s[6])) + ((s[1] + s[5]) + (s[3] + s[7]));
        };
        WavetableBuses out;
        out.direct = {total(bus[0][0]), total(bus[0][1])};
        out.filtered = {total(bus[1][0]), total(bus[1][1])};
        r.out.push_back(out);
    }
    return r;
}

// Bit for bit, so that a sign of zero counts too.
bool sameBits(float a, float b)
{
    // Comparing bytes tells +0 from −0, which == treats as equal.
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The first differing sample stops the case with both values shown. Phases are checked for every
// maxUnison member, so members beyond count must be left untouched in both renderings alike.
void expectSame(const Rendered& expected, const Rendered& actual, const std::string& what)
{
    ASSERT_EQ(expected.out.size(), actual.out.size()) << what;
    for (size_t i = 0; i < expected.out.size(); ++i) {
        const WavetableBuses& e = expected.out[i];
        const WavetableBuses& a = actual.out[i];
        ASSERT_TRUE(sameBits(e.direct.left, a.direct.left) && sameBits(e.direct.right, a.direct.right) &&
                    sameBits(e.filtered.left, a.filtered.left) && sameBits(e.filtered.right, a.filtered.right))
            << what << ", sample " << i << ": direct " << e.direct.left << " " << e.direct.right << " / "
            << a.direct.left << " " << a.direct.right << ", filtered " << e.filtered.left << " "
            << e.filtered.right << " / " << a.filtered.left << " " << a.filtered.right;
    }
    for (int k = 0; k < voiceOscillatorCount; ++k) {
        EXPECT_EQ(expected.states.osc[k].crossfade, actual.states.osc[k].crossfade) << what << ", oscillator " << k;
        for (int j = 0; j < maxUnison; ++j)
            ASSERT_EQ(expected.states.osc[k].unisonPhase[j], actual.states.osc[k].unisonPhase[j])
                << what << ", oscillator " << k << ", member " << j;
    }
}

// The four outputs of a rendering, each as one signal.
const char* const kOutputNames[4] = {"direct left", "direct right", "filtered left", "filtered right"};

std::array<std::vector<float>, 4> outputsOf(const Rendered& r)
{
    std::array<std::vector<float>, 4> outputs;
    for (const WavetableBuses& b : r.out) {
        outputs[0].push_back(b.direct.left);
        outputs[1].push_back(b.direct.right);
        outputs[2].push_back(b.filtered.left);
        outputs[3].push_back(b.filtered.right);
    }
    return outputs;
}

// Within rounding: each output's difference far below its signal, the phases a hair apart,
// the crossfades (a plain sum) the same.
void expectClose(const Rendered& expected, const Rendered& actual, const std::string& what)
{
    // Signals are compared by how far below each output its difference lies, since single samples
    // may differ in their last bits. Crossfades must still match exactly, because each is a plain
    // sum of 1/256 steps with no fused operation.
    const std::array<std::vector<float>, 4> expectedOutputs = outputsOf(expected), actualOutputs = outputsOf(actual);
    for (size_t o = 0; o < 4; ++o)
        EXPECT_LT(differenceDb(actualOutputs[o], expectedOutputs[o]), kRoundingDifferenceDb)
            << what << ", " << kOutputNames[o];
    for (int k = 0; k < voiceOscillatorCount; ++k) {
        EXPECT_EQ(expected.states.osc[k].crossfade, actual.states.osc[k].crossfade) << what << ", oscillator " << k;
        for (int j = 0; j < maxUnison; ++j)
            EXPECT_LT(phaseDistance(expected.states.osc[k].unisonPhase[j], actual.states.osc[k].unisonPhase[j]),
                      kRoundingPhaseDistance)
                << what << ", oscillator " << k << ", member " << j;
    }
}

class WavetableRun : public ::testing::TestWithParam<bool> {
protected:
    // The flag is set before any skip, so a skipped wide run still leaves it set. TearDown puts it
    // back to true for the tests that follow.
    void SetUp() override
    {
        wideBuildAllowed = GetParam();
        if (GetParam() && !useWideBuild())
            GTEST_SKIP() << "this CPU runs only the baseline build";
    }
    void TearDown() override { wideBuildAllowed = true; }
};

TEST_P(WavetableRun, GivesTheSamplesAndStatesOfOneSampleCalls)
{
    for (const RunCase& c : kCases) {
        const Rendered samples = renderSamples(c);
        float peak = 0.0f;
        for (const WavetableBuses& b : samples.out)
            peak = std::max({peak, std::abs(b.direct.left), std::abs(b.filtered.left)});
        EXPECT_GT(peak, 0.05f) << c.name << ": the case sounds";
        for (size_t run : kRunLengths)
            expectSame(samples, renderRuns(c, run), std::string(c.name) + ", runs of " + std::to_string(run));
    }
}

TEST_P(WavetableRun, FollowsTheFormulasMemberByMember)
{
    // The formulas here are worked without fused multiply-adds, as the baseline build works them.
    for (const RunCase& c : kCases) {
        // useWideBuild reads the flag SetUp just set, so the Baseline instance always takes the
        // bit-exact branch.
        if (useWideBuild())
            expectClose(renderMembers(c), renderRuns(c, 64), c.name);
        else
            expectSame(renderMembers(c), renderRuns(c, 64), c.name);
    }
}

// Each test runs once with the wide build allowed and once without, named Wide and Baseline.
INSTANTIATE_TEST_SUITE_P(Builds, WavetableRun, ::testing::Values(true, false),
                         [](const auto& test) { return test.param ? "Wide" : "Baseline"; });

TEST(WavetableRunEdges, AnEmptyRunTouchesNothingAndSilentOscillatorsGiveSilence)
{
    WavetableCallSetup setup;
    States states;
    // Case 5 sounds all three oscillators with eight members each.
    setUp(kCases[5], setup, states);
    const States before = states;
    // A run of length zero must not touch the null input and output pointers, nor move any phase.
    renderWavetableOscillatorsRun(states.osc, setup, nullptr, 0, nullptr);
    for (int k = 0; k < voiceOscillatorCount; ++k)
        EXPECT_EQ(std::memcmp(before.osc[k].unisonPhase, states.osc[k].unisonPhase, sizeof states.osc[k].unisonPhase), 0);

    // Sounding, but with no cycle built yet: silent, its phases left alone.
    for (VoiceOscState& state : states.osc)
        state.builtGeneration = 0;
    const std::vector<WavetableVoiceInputs> in = inputsOf(kCases[5]);
    // The outputs start at 1 so that the checks below prove the run writes zeros rather than
    // leaving the buffers alone.
    std::vector<WavetableBuses> out(70, WavetableBuses{{1.0f, 1.0f}, {1.0f, 1.0f}});
    renderWavetableOscillatorsRun(states.osc, setup, in.data(), out.size(), out.data());
    for (const WavetableBuses& b : out) {
        EXPECT_EQ(b.direct.left, 0.0f);
        EXPECT_EQ(b.filtered.right, 0.0f);
    }
    for (int k = 0; k < voiceOscillatorCount; ++k)
        EXPECT_EQ(std::memcmp(before.osc[k].unisonPhase, states.osc[k].unisonPhase, sizeof states.osc[k].unisonPhase), 0);
}

} // namespace
