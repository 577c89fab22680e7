/*
 * Tests the built-in oscillator that picks a sound source by voice mode: which mode maps to which
 * source, how the prepared setup takes the vowel sweep's filter, and how single-sample and run
 * rendering behave. The helpers build one busy set of parameters and inputs so that saws, pulse,
 * sub, noise, FM and vowel all sound at once. Each render keeps its own state and Rng, so
 * comparing Rng states shows whether a mode drew noise. Allocation, broken frequencies and
 * run-versus-single equality are checked across modes 0 to 3.
 */
#include "dsp/engine/osc/oscillator_tables.h"
#include "engine/osc/voice_osc.h"

#include "support/alloc_counter.h"
#include "support/spectrum_probe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

using namespace zembrik::dsp;
using zembrik::test::sawTables;
using zembrik::test::sineTable;

namespace {

// Settings with every part of every oscillator audible.
EngineParams busyParams(int32_t voiceMode)
{
    // Fields not set below keep the values of a value-initialised EngineParams.
    EngineParams params{};
    params.voiceMode = voiceMode;
    // Nine saws so that every stack position plays.
    params.sawCount = 9;
    params.detune = 24.0f;
    params.fmRatio = 2.0f;
    params.fmIndexStart = 3.0f;
    params.fmIndexEnd = 1.0f;
    params.fmDecay = 0.3f;
    params.fm2Ratio = 14.0f;
    params.fm2Index = 1.0f;
    params.fm2Decay = 0.04f;
    params.fm2Level = 0.3f;
    params.harmonic2 = 0.2f;
    params.harmonic3 = 0.1f;
    // Three FM copies, the most the stack takes; larger values clamp to 3.
    params.fmStack = 3;
    params.vowel = 0.4f;
    return params;
}

VoiceOscillatorInputs busyInputs()
{
    // Pulse, sub and noise are all non-zero, and noise 0.2 is above the gate, so the saw bus
    // carries every extra part.
    VoiceOscillatorInputs in;
    in.frequencyHz = 220.0;
    in.detuneCents = 24.0f;
    in.bloom = 1.4f;
    in.extraSpreadCents = 3.0f;
    in.pulse = 0.4f;
    in.sub = 0.5f;
    in.noise = 0.2f;
    in.velocityGain = 1.1f;
    return in;
}

std::vector<StereoSample> render(VoiceOscillatorState& state, const BuiltinOscillatorSetup& setup,
                                 const VoiceOscillatorInputs& in, size_t samples, Rng& rng)
{
    // The Rng moves only when soundsNoise says this setup plays noise. Otherwise drawn keeps the
    // zero draw copied from in, and the Rng state shows afterwards whether any noise was drawn.
    std::vector<StereoSample> out;
    VoiceOscillatorInputs drawn = in;
    for (size_t i = 0; i < samples; ++i) {
        if (soundsNoise(setup, in.noise))
            drawn.noiseDraw = drawNoise(rng);
        out.push_back(renderBuiltinOscillator(state, sawTables(), sineTable(), setup, drawn));
    }
    return out;
}

BuiltinOscillatorSetup prepare(const EngineParams& params, const VowelSweep& sweep)
{
    // All tests but the allocation one prepare at 48 kHz with no oversampling.
    return prepareBuiltinOscillator(params, 48000.0, 1, sweep);
}

} // namespace

TEST(BuiltinOscillator, UnknownModesPlayTheSawStack)
{
    // Modes 0 to 3 each pick their own source; 4 and -1 both fall back to the saw stack.
    EXPECT_EQ(builtinOscillatorFor(0), BuiltinOscillator::sawStack);
    EXPECT_EQ(builtinOscillatorFor(1), BuiltinOscillator::fmStack);
    EXPECT_EQ(builtinOscillatorFor(2), BuiltinOscillator::vowel);
    EXPECT_EQ(builtinOscillatorFor(3), BuiltinOscillator::subOnly);
    EXPECT_EQ(builtinOscillatorFor(4), BuiltinOscillator::sawStack);
    EXPECT_EQ(builtinOscillatorFor(-1), BuiltinOscillator::sawStack);
}

// Only the vowel mode reports a position: that of the sweep's coefficients, which it starts with.
TEST(BuiltinOscillator, OnlyTheVowelModeTakesTheSweepsFilter)
{
    VowelSweep sweep;
    sweep.phase = 0.25;
    // The first step of a fresh sweep already updates (see the next test), so the sweep holds real
    // coefficients before any setup is prepared.
    stepVowelSweep(sweep, 0.4f, 48000.0);
    for (int32_t mode : {0, 1, 3})
        EXPECT_FALSE(prepare(busyParams(mode), sweep).vowelValid) << mode;
    const BuiltinOscillatorSetup setup = prepare(busyParams(2), sweep);
    EXPECT_TRUE(setup.vowelValid);
    EXPECT_NEAR(setup.vowelPosition, 0.46f, 1e-3f);
    // Exact equality shows the setup carries the sweep's own coefficients.
    EXPECT_EQ(setup.vowel.a2[0], sweep.filter.a2[0]);
}

// The coefficients follow the sweep every 32 samples, from the first sample on: each update
// moves the sweep on by 32 samples' worth and takes the setting of that moment.
TEST(BuiltinOscillator, TheVowelSweepUpdatesEvery32Samples)
{
    VowelSweep sweep;
    sweep.phase = 0.25;
    std::vector<int> updates;
    // The second argument drops from 0.4 to 0.2 at sample 64. Updates still come only at 0, 32, 64
    // and 96.
    for (int i = 0; i < 100; ++i)
        if (stepVowelSweep(sweep, i < 64 ? 0.4f : 0.2f, 48000.0))
            updates.push_back(i);
    EXPECT_EQ(updates, (std::vector<int>{0, 32, 64, 96}));
    // Four updates of 32 samples each: 0.25 + 128 x 0.11 / 48000, about 0.250293.
    EXPECT_DOUBLE_EQ(sweep.phase, 0.25 + 4 * 32 * 0.11 / 48000.0);
    EXPECT_NEAR(sweep.position, 0.26f, 1e-3f);
    const VowelFilter expected = vowelFilterAt(sweep.position, 48000.0);
    EXPECT_EQ(sweep.filter.a1[1], expected.a1[1]);
    // The update at sample 96 is followed by calls 97, 98 and 99, leaving 32 - 4 = 28 samples
    // until the next one.
    EXPECT_EQ(sweep.untilUpdate, 28u);
}

// The vowel filter takes the whole saw-stack bus, sub and noise included; an unknown mode
// sounds exactly like the saw stack.
TEST(BuiltinOscillator, VowelModeFiltersTheWholeSawBus)
{
    VowelSweep sweep;
    stepVowelSweep(sweep, 0.4f, 48000.0);
    const BuiltinOscillatorSetup saw = prepare(busyParams(0), sweep);
    // Mode 9 is unknown and must match mode 0 bit for bit.
    const BuiltinOscillatorSetup unknown = prepare(busyParams(9), sweep);
    const BuiltinOscillatorSetup vowel = prepare(busyParams(2), sweep);
    const VoiceOscillatorInputs in = busyInputs();

    VoiceOscillatorState sawState, unknownState, vowelState;
    // Three Rngs with the same starting state, so each render gets the same noise sequence.
    Rng sawRng, unknownRng, vowelRng;
    const std::vector<StereoSample> plain = render(sawState, saw, in, 512, sawRng);
    const std::vector<StereoSample> same = render(unknownState, unknown, in, 512, unknownRng);
    const std::vector<StereoSample> filtered = render(vowelState, vowel, in, 512, vowelRng);

    // A zeroed filter state, like a fresh voice. Running the plain saw output through it must give
    // the vowel mode's output exactly.
    float filterState[12] = {};
    for (size_t i = 0; i < plain.size(); ++i) {
        ASSERT_EQ(same[i].left, plain[i].left);
        ASSERT_EQ(same[i].right, plain[i].right);
        const StereoSample expected = applyVowelFilter(vowel.vowel, filterState, plain[i]);
        ASSERT_EQ(filtered[i].left, expected.left);
        ASSERT_EQ(filtered[i].right, expected.right);
    }
    // The vowel mode drew exactly as much noise as the saw stack.
    EXPECT_EQ(vowelRng.state, sawRng.state);
}

// Sub-only mode: a sine at half the voice frequency, nothing else, no noise drawn.
TEST(BuiltinOscillator, SubOnlyModePlaysJustTheSub)
{
    const VowelSweep sweep;
    const BuiltinOscillatorSetup setup = prepare(busyParams(3), sweep);
    VoiceOscillatorInputs in = busyInputs();
    in.frequencyHz = 1000.0;
    VoiceOscillatorState state;
    Rng rng;
    const std::vector<StereoSample> out = render(state, setup, in, 4800, rng);
    // Sub-only mode never draws noise, even though busyInputs sets noise to 0.2.
    EXPECT_EQ(rng.state, Rng{}.state);

    std::vector<float> left;
    for (const StereoSample& s : out) {
        left.push_back(s.left);
        ASSERT_EQ(s.left, s.right);
    }
    std::vector<double> spectrum = zembrik::test::amplitudeSpectrum(left);
    // 4800 samples at 48 kHz give 10 Hz bins, so bin 50 is 500 Hz: 0.9 x sub level 0.5 = 0.45.
    EXPECT_NEAR(spectrum[50], 0.9 * 0.5, 1e-5); // 500 Hz
    spectrum[50] = 0.0;
    EXPECT_LT(*std::max_element(spectrum.begin(), spectrum.end()), 1e-5);

    // A sub level equal to the gate is not above it, so no sample sounds and the sub phase stays
    // where it is.
    in.sub = 0.001f; // at the gate: silent, the phase holds
    const double phase = state.subPhase;
    for (const StereoSample& s : render(state, setup, in, 16, rng))
        EXPECT_EQ(s.left, 0.0f);
    EXPECT_EQ(state.subPhase, phase);
}

TEST(BuiltinOscillator, RendersWithoutAllocating)
{
    VoiceOscillatorState state;
    state.fmEnv[0] = state.fmEnv[1] = 1.0f;
    Rng rng;
    const VowelSweep sweep;
    const VoiceOscillatorInputs in = busyInputs();
    // Both tables are function-local statics, so their first use must come before the counting
    // scope opens.
    const SawTables& saws = sawTables(); // built before counting: tables are made once, up front
    const SineTable& sine = sineTable();
    zembrik::test::AllocationScope scope;
    for (int32_t mode : {0, 1, 2, 3}) {
        // 96 kHz with 2x oversampling, unlike prepare, so setups at a second rate are also made
        // without allocating.
        const BuiltinOscillatorSetup setup = prepareBuiltinOscillator(busyParams(mode), 96000.0, 2, sweep);
        for (int i = 0; i < 64; ++i)
            renderBuiltinOscillator(state, saws, sine, setup, in);
        // Advancing the walks draws from the Rng and must not allocate either.
        advanceSawWalks(state, rng, -1.2f, 1.2f);
    }
    EXPECT_EQ(scope.count(), 0u);
}

// Broken frequencies (from broken settings upstream) never send a read outside its table
// and never leave a phase stuck outside 0..1; finite ones give finite output.
TEST(BuiltinOscillator, BrokenFrequenciesKeepPhasesInRange)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (int32_t mode : {0, 1, 2, 3}) {
        const VowelSweep sweep;
        const BuiltinOscillatorSetup setup = prepare(busyParams(mode), sweep);
        // NaN, both infinities, zero, a negative value, a huge value and a denormal-range value.
        for (double f : {nan, inf, -inf, 0.0, -440.0, 1e12, 1e-300}) {
            SCOPED_TRACE(testing::Message() << "mode " << mode << ", " << f << " Hz");
            VoiceOscillatorState state;
            state.fmEnv[0] = state.fmEnv[1] = 1.0f;
            Rng rng;
            VoiceOscillatorInputs in = busyInputs();
            in.frequencyHz = f;
            const std::vector<StereoSample> out = render(state, setup, in, 64, rng);
            // Half-open range: a phase of exactly 1.0 fails.
            auto inRange = [](double phase) { return phase >= 0.0 && phase < 1.0; };
            EXPECT_TRUE(std::all_of(std::begin(state.sawPhase), std::end(state.sawPhase), inRange));
            EXPECT_TRUE(std::all_of(std::begin(state.fmPhase), std::end(state.fmPhase), inRange));
            EXPECT_TRUE(std::all_of(std::begin(state.fmModPhase), std::end(state.fmModPhase), inRange));
            EXPECT_TRUE(std::all_of(std::begin(state.fm2ModPhase), std::end(state.fm2ModPhase), inRange));
            EXPECT_TRUE(inRange(state.subPhase));
            // Non-finite frequencies are checked only for phase range, not for finite output.
            if (std::isfinite(f)) {
                for (const StereoSample& s : out)
                    ASSERT_TRUE(std::isfinite(s.left) && std::isfinite(s.right));
            }
        }
    }
}

// A run of samples in every mode gives the samples, and leaves the state, of one call per
// sample, with the pitch, sub and noise changing from sample to sample.
TEST(BuiltinOscillator, ARunMatchesOneSampleAtATime)
{
    for (int32_t mode : {0, 1, 2, 3}) {
        SCOPED_TRACE(testing::Message() << "mode " << mode);
        const VowelSweep sweep;
        const BuiltinOscillatorSetup setup = prepare(busyParams(mode), sweep);
        std::vector<VoiceOscillatorInputs> in(64, busyInputs());
        Rng rng;
        for (size_t k = 0; k < in.size(); ++k) {
            // The pitch rises one octave every 40 samples: 110 Hz at k = 0 and 220 Hz at k = 40.
            in[k].frequencyHz = 110.0 * std::exp2(static_cast<double>(k) / 40.0);
            in[k].sub = k < 20 ? 0.0f : 0.5f; // the sub starts within the run
            // Noise is off at k = 0, 7, 14 and so on. A draw is stored for every sample anyway, so
            // the gate alone decides whether it is used.
            in[k].noise = k % 7 == 0 ? 0.0f : 0.2f;
            in[k].noiseDraw = drawNoise(rng);
        }
        VoiceOscillatorState run, single;
        // Both states start at a note start, so their FM envelopes decay identically.
        run.fmEnv[0] = run.fmEnv[1] = single.fmEnv[0] = single.fmEnv[1] = 1.0f;
        std::vector<StereoSample> out(in.size());
        renderBuiltinOscillatorRun(run, sawTables(), sineTable(), setup, in.data(), in.size(), out.data());
        for (size_t k = 0; k < in.size(); ++k) {
            // The single state is stepped one call per sample after the run, and each result must
            // match the run's output exactly.
            const StereoSample expected = renderBuiltinOscillator(single, sawTables(), sineTable(), setup, in[k]);
            ASSERT_EQ(out[k].left, expected.left) << "sample " << k;
            ASSERT_EQ(out[k].right, expected.right) << "sample " << k;
        }
        EXPECT_EQ(run.subPhase, single.subPhase);
        EXPECT_TRUE(std::equal(std::begin(run.sawPhase), std::end(run.sawPhase), std::begin(single.sawPhase)));
        EXPECT_TRUE(std::equal(std::begin(run.fmPhase), std::end(run.fmPhase), std::begin(single.fmPhase)));
        // The vowel filter state must also come out the same.
        EXPECT_TRUE(std::equal(std::begin(run.vowelState), std::end(run.vowelState), std::begin(single.vowelState)));
    }
}
