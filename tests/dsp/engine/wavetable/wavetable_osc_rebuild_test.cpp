// When the voices' wavetable cycles are rebuilt, through the engine: a new table at once
// with a crossfade, parameter changes beyond their tolerance at most once per 384 samples,
// a counter that saturates, the frame meters, a cleared slot that falls silent, and a
// harmonic limit of 1 that leaves a sine.
#include "dsp/engine/wavetable/wavetable_osc_fixture.h"

#include "support/spectrum_probe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <string>

using namespace zembrik::dsp;
using zembrik::test::harmonic;
using zembrik::test::saw;
using zembrik::test::SyntheticTable;
using zembrik::test::WavetablePlayer;

namespace {

class WavetableRebuild : public ::testing::Test {
protected:
    void SetUp() override
    {
        player.params.osc[0].frame = 0.5f;
        player.install(0, table);
        player.play(60);
        player.render(10); // planned in the first block, built in the second, then 512 samples on
        voice = firstActiveVoice();
        ASSERT_GE(voice, 0);
        ASSERT_NE(state().builtGeneration, 0u);
        ASSERT_GE(state().sinceBuild, 384);
    }

    int firstActiveVoice()
    {
        for (int v = 0; v < voiceCount; ++v)
            if (player.voice(v).active)
                return v;
        return -1;
    }

    VoiceOscState& state() { return player.osc(voice, 0); }
    // A rebuild in the last call leaves the counter at 0; it grows by the block otherwise.
    bool rebuiltInLastCall() { return state().sinceBuild == 0; }

    WavetablePlayer player;
    const SyntheticTable table{{harmonic(1), harmonic(2)}};
    int voice = -1;
};

TEST_F(WavetableRebuild, ParameterChangesRebuildOnlyBeyondTheirTolerance)
{
    struct ChangeCase {
        const char* what;
        std::function<void(OscParams&)> change;
        bool rebuilds;
    };
    const ChangeCase cases[] = {
        {"frame +0.001", [](OscParams& o) { o.frame += 0.001f; }, false},
        {"frame +0.002", [](OscParams& o) { o.frame += 0.002f; }, true},
        {"morph mode", [](OscParams& o) { o.morph = 1; }, true},
        {"morph amount +0.001", [](OscParams& o) { o.morphAmt += 0.001f; }, false},
        {"morph amount +0.002", [](OscParams& o) { o.morphAmt += 0.002f; }, true},
        {"an octave up halves the harmonic limit", [](OscParams& o) { o.semi = 12.0f; }, true},
        {"ten cents keep the limit", [](OscParams& o) { o.fine = 10.0f; }, false},
        {"full Sync warp lowers the limit", [](OscParams& o) {
             o.warp = 2;
             o.warpAmt = 1.0f;
         }, true},
        {"level", [](OscParams& o) { o.level = 0.3f; }, false},
    };
    const OscParams steady = player.params.osc[0];
    for (const ChangeCase& c : cases) {
        player.params.osc[0] = steady;
        player.render(16); // back to the steady cycle, built long enough ago
        ASSERT_GE(state().sinceBuild, 384) << c.what;
        c.change(player.params.osc[0]);
        player.render();
        EXPECT_EQ(rebuiltInLastCall(), c.rebuilds) << c.what;
    }
}

TEST_F(WavetableRebuild, AFrameChangeWaitsUntil384SamplesAfterTheLastRebuild)
{
    player.params.osc[0].frame = 0.6f;
    player.render();
    ASSERT_TRUE(rebuiltInLastCall());
    ASSERT_EQ(state().builtFrame, 0.6f);

    player.params.osc[0].frame = 0.602f;
    for (int call = 1; call <= 6; ++call) {
        player.render(); // 64 samples: the counter reads 64 x call at the test
        const bool due = call * player.block() >= 384;
        EXPECT_EQ(state().builtFrame, due ? 0.602f : 0.6f) << "call " << call;
    }

    // The tolerance holds however long the small change stays.
    player.params.osc[0].frame = 0.603f;
    player.render(20);
    EXPECT_EQ(state().builtFrame, 0.602f);
}

TEST_F(WavetableRebuild, ANewTableRebuildsAtOnceAndFadesInOver256Samples)
{
    player.params.osc[0].frame = 0.7f;
    player.render();
    ASSERT_TRUE(rebuiltInLastCall());
    const auto playing = state().cycle;

    const SyntheticTable inverted{{harmonic(1, -1.0), harmonic(2, -1.0)}};
    player.install(0, inverted);
    player.render();
    EXPECT_TRUE(rebuiltInLastCall()) << "a new table does not wait for the 384 samples";
    EXPECT_EQ(state().builtGeneration, player.engine().currentTables[0].generation);
    EXPECT_EQ(state().previousCycle, playing) << "the fade starts from the cycle that played";
    EXPECT_NEAR(state().cycle[100], -playing[100], 1e-5);

    // 64 samples per call: a quarter of the fade each.
    EXPECT_EQ(state().crossfade, 0.25f);
    for (const float progress : {0.5f, 0.75f, 1.0f, 1.0f}) {
        player.render();
        EXPECT_EQ(state().crossfade, progress);
    }
}

TEST_F(WavetableRebuild, TheFirstCycleOfAVoiceStartsWithoutAFade)
{
    EXPECT_EQ(state().crossfade, 1.0f);
    EXPECT_EQ(state().builtLimit, 64); // C4 at 48 kHz with the default detune
    EXPECT_EQ(state().builtMorph, 0);
    EXPECT_EQ(state().builtFrame, 0.5f);
}

TEST_F(WavetableRebuild, TheSampleCounterSaturatesAndChangesStillRebuild)
{
    constexpr int32_t most = std::numeric_limits<int32_t>::max();
    state().sinceBuild = most - 10; // hours of sound without a rebuild
    player.render();
    EXPECT_EQ(state().sinceBuild, most);
    player.render();
    EXPECT_EQ(state().sinceBuild, most);

    player.params.osc[0].frame = 0.9f;
    player.render();
    EXPECT_TRUE(rebuiltInLastCall());
    EXPECT_EQ(state().builtFrame, 0.9f);
}

TEST_F(WavetableRebuild, AClearedSlotFallsSilentAndANewTableSoundsAgain)
{
    auto loudest = [](const std::vector<float>& x) {
        float peak = 0.0f;
        for (float v : x)
            peak = std::max(peak, std::fabs(v));
        return peak;
    };
    ASSERT_GT(loudest(player.lastBlockInside()), 0.01f);

    player.clear(0);
    player.render();
    EXPECT_EQ(loudest(player.lastBlockInside()), 0.0f) << "no stale cycle plays on";
    for (int v = 0; v < voiceCount; ++v)
        EXPECT_EQ(player.osc(v, 0).builtGeneration, 0u) << v;
    ASSERT_TRUE(player.voice(voice).active) << "the voice itself still sounds";

    player.install(0, table);
    player.render();
    EXPECT_GT(loudest(player.lastBlockInside()), 0.01f);
    EXPECT_EQ(state().crossfade, 1.0f) << "a table after silence starts like a voice's first";
}

TEST(WavetableMeters, FramePositionAfterMotionIsReportedForSoundingOscillators)
{
    WavetablePlayer player(48000.0, 64);
    const SyntheticTable table{{harmonic(1), harmonic(3)}};
    player.install(0, table);
    player.install(2, table);
    player.params.osc[1].on = 1; // on, but its slot is empty
    player.params.osc[2].on = 0; // a table, but off
    OscParams& osc = player.params.osc[0];
    osc.frame = 0.5f;
    osc.motion = 0.4f;
    osc.speed = 187.5f; // a quarter of the motion cycle per 64-sample call

    const float expected[] = {0.5f, 0.7f, 0.5f, 0.3f, 0.5f};
    for (const float frame : expected) {
        player.render();
        const EngineMeters* meters = engine_meters(player.handle());
        EXPECT_NEAR(meters->oscFrame[0], frame, 1e-6);
        EXPECT_EQ(meters->oscFrameValid[0], 1);
        EXPECT_EQ(meters->oscFrameValid[1], 0);
        EXPECT_EQ(meters->oscFrameValid[2], 0);
    }

    osc.frame = 0.9f; // 0.9 + 0.2 is held at the end of the table
    player.render();
    EXPECT_NEAR(engine_meters(player.handle())->oscFrame[0], 1.0f, 1e-6);

    osc.motion = 0.0f; // no motion: the frame as set, and the motion holds still
    player.render(3);
    EXPECT_EQ(engine_meters(player.handle())->oscFrame[0], 0.9f);

    player.params.engineIsSource = 0;
    player.render();
    EXPECT_EQ(engine_meters(player.handle())->oscFrameValid[0], 0) << "flags are cleared every call";
}

TEST(WavetableLimit, ALimitOfOneHarmonicPlaysAPureSine)
{
    struct LimitCase {
        int note;
        float semi, detune;
        int32_t limit;
        bool secondHarmonic;
    };
    // 4186 Hz with a margin of detune 12 semitones leaves room for the fundamental only; an
    // octave below middle C keeps most of the saw.
    for (const LimitCase c : {LimitCase{84, 24.0f, 12.0f, 1, false}, LimitCase{48, 0.0f, 0.0f, 128, true}}) {
        WavetablePlayer player(44100.0, 256);
        const SyntheticTable table{{saw(64)}};
        player.install(0, table);
        player.params.osc[0].semi = c.semi;
        player.params.osc[0].detune = c.detune;
        player.play(c.note);
        player.render(12);
        const VoiceOscState& state = player.osc(0, 0);
        ASSERT_TRUE(player.voice(0).active);
        EXPECT_EQ(state.builtLimit, c.limit) << c.note;
        if (c.limit == 1) {
            double error = 0.0;
            for (size_t n = 0; n < kCycleLength; ++n) {
                const double sine = std::sin(2.0 * std::numbers::pi * n / kCycleLength);
                error = std::max(error, std::fabs(state.cycle[n] - sine));
            }
            EXPECT_LT(error, 1e-4) << "the saw's fundamental alone";
        }

        const double f = 440.0 * std::exp2((c.note + c.semi - 69.0) / 12.0);
        const std::vector<float> tail(player.left.end() - 2048, player.left.end());
        const double fundamental = zembrik::test::amplitudeAt(tail, f, 44100.0);
        const double second = zembrik::test::amplitudeAt(tail, 2.0 * f, 44100.0);
        EXPECT_GT(fundamental, 0.1);
        if (c.secondHarmonic)
            EXPECT_NEAR(second / fundamental, 0.5, 0.05) << "the saw's second harmonic";
        else
            EXPECT_LT(second / fundamental, 1e-3) << "nothing above the fundamental";
    }
}

} // namespace

namespace {

// An oscillator switched off keeps counting the samples since its last rebuild, so that it
// comes back with the frame it is set to, not the one it was built at before the pause.
TEST_F(WavetableRebuild, AnOscillatorSwitchedOffKeepsCountingTowardItsNextRebuild)
{
    player.params.osc[0].frame = 0.6f;
    player.render();
    ASSERT_TRUE(rebuiltInLastCall());

    player.params.osc[0].on = 0;
    player.render(8); // 512 samples off
    player.params.osc[0].on = 1;
    player.params.osc[0].frame = 0.9f;
    player.render();
    EXPECT_TRUE(rebuiltInLastCall());
    EXPECT_EQ(state().builtFrame, 0.9f);
}

// A note's wavetable oscillators sound in the block in which the planner starts its voice,
// as the saw stack does, not a block later.
TEST(WavetableStart, AStartingVoiceSoundsInItsOwnBlock)
{
    WavetablePlayer player(44100.0, 512);
    player.install(0, SyntheticTable{{harmonic(1)}});
    player.render(); // the table is taken
    engine_note_on(player.handle(), 60, 0.8f);
    player.render();

    const auto sounding = std::find_if(player.left.begin() + 512, player.left.end(),
                                       [](float x) { return std::fabs(x) > 1e-4f; });
    ASSERT_NE(sounding, player.left.end()) << "silent for the whole block";
    // Planned once the 4 ms chord window has run out; the 1 ms fade-in follows.
    const auto delay = sounding - (player.left.begin() + 512);
    EXPECT_LE(delay, player.engine().chord.windowLength + 48);
}

// The harmonic limit is taken against half the internal rate: when the engine oversamples, a
// cycle keeps partials above the host's Nyquist frequency. Those below the decimator's stop
// band fold back above 20 kHz, outside the audio band; those in the stop band are gone.
TEST(WavetableLimit, PartialsAboveTheHostsNyquistFoldBackOnlyAbove20Kilohertz)
{
    WavetablePlayer player(44100.0, 441, 2);
    player.install(0, SyntheticTable{{saw(64)}});
    player.play(118); // 7458.6 Hz: harmonic 3 at 22375.9 Hz, harmonic 4 at 29834.5 Hz
    player.render(20);
    EXPECT_EQ(player.osc(0, 0).builtLimit, 4); // 44100 Hz over 7458.6 Hz with the 60-cent margin
    const std::vector<float> steady(player.left.end() - 4410, player.left.end());
    const double fundamental = zembrik::test::amplitudeAt(steady, 7458.62, 44100.0);
    const double second = zembrik::test::amplitudeAt(steady, 2 * 7458.62, 44100.0);
    const double thirdFolded = zembrik::test::amplitudeAt(steady, 44100.0 - 3 * 7458.62, 44100.0);
    const double fourthFolded = zembrik::test::amplitudeAt(steady, 44100.0 - 4 * 7458.62, 44100.0);
    ASSERT_GT(fundamental, 0.01);
    EXPECT_NEAR(second / fundamental, 0.5, 0.05);
    EXPECT_GT(thirdFolded / fundamental, 0.01) << "kept, folded back to 21.7 kHz";
    EXPECT_LT(fourthFolded / fundamental, 1e-4) << 20.0 * std::log10(fourthFolded / fundamental) << " dB";
}

} // namespace
