// The per-sample gates: arpeggiator targets and levels, and the display gates (`sounding`,
// `strike`, `gateDecay`) as the UI ring and the meters report them.
#include "zembrik_dsp.h"
#include "zembrik_dsp_defaults.h"

#include "support/alloc_counter.h"
#include "engine/arp/arp.h"
#include "engine/engine_handle.h"
#include "dsp/engine/planner/planner_scenario.h"
#include "engine/voice/voice_render.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <memory>
#include <vector>

using namespace zembrik::dsp;

namespace {

struct EngineDeleter {
    void operator()(::Engine* e) const { engine_free(e); }
};
using EngineHandle = std::unique_ptr<::Engine, EngineDeleter>;

constexpr double kRate = 48000.0;

// The gates of samples as the renderer runs them: the levels, then the display gates of the
// voices keyed and let sound.
void runGates(zembrik::dsp::Engine& engine, const ArpCallSetup& setup, int samples)
{
    for (int i = 0; i < samples; ++i) {
        const uint8_t playing = runArpeggiatorLevels(engine.arp, engine.voices, engine.rng, setup, arpPointNow(engine.settings));
        const uint8_t sounding = keyedVoices(engine.voices) & playing;
        updateDisplayGates(engine.display, &sounding, 1, setup.gateDecayMul);
    }
}

TEST(ArpGates, LevelsFollowTheStepsVoiceWithTheAttackAndReleaseTimes)
{
    EngineHandle handle(engine_new());
    engine_prepare(handle.get(), kRate, 64, 1);
    zembrik::dsp::Engine& engine = *handle;
    EngineParams& settings = engine.settings;
    settings.arpOn = 1;
    settings.arpPattern = arpUp;
    settings.arpStep = 1.0;
    settings.arpGate = 0.5f;
    settings.arpPosition = 0.0;
    settings.attack = 0.03f;  // levels rise with a 10 ms time constant
    settings.release = 0.69f; // and fall with 100 ms
    for (int v = 0; v < 2; ++v) {
        voiceAt(engine.voices, v).active = voiceAt(engine.voices, v).gate = true;
        voiceAt(engine.voices, v).glide = jumpGlide(60.0f + 4.0f * v);
    }
    engine.voices[2].active = true; // releasing: never on a step, never shown sounding

    const ArpCallSetup setup = prepareArpeggiator(engine.arp, settings, kRate);
    const float rise = static_cast<float>(std::exp(-1.0 / (0.01 * kRate)));
    const float fall = static_cast<float>(std::exp(-1.0 / (0.1 * kRate)));
    const float gateDecayMul = static_cast<float>(std::exp(-1.0 / (0.12 * kRate)));
    EXPECT_FLOAT_EQ(setup.rise, rise);
    EXPECT_FLOAT_EQ(setup.fall, fall);

    // Step 0 plays the lower voice: it stays at full level, the others fall.
    runGates(engine, setup, 4800);
    EXPECT_EQ(engine.arp.voice, 0);
    EXPECT_EQ(engine.arp.target[0], 1.0f);
    EXPECT_EQ(engine.arp.target[1], 0.0f);
    EXPECT_EQ(engine.arp.level[0], 1.0f);
    EXPECT_NEAR(engine.arp.level[1], std::pow(fall, 4800.0f), 1e-4f) << "down to 1/e after 100 ms";
    EXPECT_EQ(engine.display.sounding[0], 1);
    EXPECT_EQ(engine.display.sounding[1], 0);
    EXPECT_EQ(engine.display.sounding[2], 0);
    EXPECT_EQ(engine.display.gateDecay[0], 1.0f);
    EXPECT_EQ(engine.display.strike[0], 1.0f);
    EXPECT_EQ(engine.display.strike[1], 0.0f);

    // Past the gate nothing sounds: the display gate decays with 120 ms.
    settings.arpPosition = 0.6;
    runGates(engine, setup, 5760);
    EXPECT_EQ(engine.arp.target[0], 0.0f);
    EXPECT_EQ(engine.display.sounding[0], 0);
    EXPECT_NEAR(engine.display.gateDecay[0], std::pow(gateDecayMul, 5760.0f), 1e-4f) << "down to 1/e after 120 ms";
    EXPECT_NEAR(engine.arp.level[0], std::pow(fall, 5760.0f), 1e-4f);

    // Step 1 plays the upper voice, which rises from where it had fallen.
    settings.arpPosition = 1.0;
    const float from = engine.arp.level[1];
    runGates(engine, setup, 480);
    EXPECT_EQ(engine.arp.voice, 1);
    EXPECT_NEAR(engine.arp.level[1], 1.0f - (1.0f - from) * std::pow(rise, 480.0f), 1e-4f) << "1/e of the way left";
    EXPECT_EQ(engine.display.sounding[1], 1);

    // Switched off, the arpeggiator lets every held voice sound at full level again.
    settings.arpOn = 0;
    const ArpCallSetup off = prepareArpeggiator(engine.arp, settings, kRate);
    runGates(engine, off, 4800);
    for (int v = 0; v < 8; ++v)
        EXPECT_EQ(engine.arp.target[v], 1.0f) << v;
    EXPECT_GT(engine.arp.level[0], 0.99f);
    EXPECT_EQ(engine.display.sounding[0], 1);
    EXPECT_EQ(engine.display.sounding[1], 1);
    EXPECT_EQ(engine.display.sounding[2], 0) << "a released voice is not shown sounding";
}

TEST(ArpGates, StrikeAndGateDecayReachTheMetersAndTheRing)
{
    constexpr int block = 48; // 1 ms: one ring record per block
    EngineHandle handle(engine_new());
    engine_prepare(handle.get(), kRate, block, 1);
    std::vector<UiRingRecord> ring(64);
    uint32_t counter = 0;
    std::vector<float> left(block), right(block);
    EngineParams params = defaultEngineParams();
    params.engineIsSource = 0; // the ring's level shows the display gate
    auto process = [&](int blocks) {
        for (int b = 0; b < blocks; ++b)
            engine_process(handle.get(), left.data(), right.data(), block, &params, 1.0f, ring.data(),
                           static_cast<uint32_t>(ring.size()), &counter);
        return *engine_meters(handle.get());
    };
    const zembrik::dsp::Engine& engine = *handle;

    for (int note : {60, 64, 67})
        engine_note_on(handle.get(), note, 0.8f);
    EngineMeters meters = process(10);
    UiRingRecord record = ring[(counter - 1) % ring.size()];
    for (int v = 0; v < 8; ++v) {
        const bool held = v < 3;
        EXPECT_EQ(meters.strike[v], held ? 1.0f : 0.0f) << v;
        EXPECT_EQ(engine.display.strike[v], 0.0f) << "cleared once reported";
        EXPECT_EQ(record.gate[v], held ? 1.0f : 0.0f) << v;
        EXPECT_EQ(record.level[v], held ? 1.0f : 0.0f) << v;
    }

    // The chord is let go 4 ms after the note-offs, at the first sample of the fifth block:
    // the voices struck in the fourth block, not in the fifth.
    for (int note : {60, 64, 67})
        engine_note_off(handle.get(), note);
    meters = process(4);
    EXPECT_EQ(meters.strike[0], 1.0f);
    EXPECT_EQ(engine.display.sounding[0], 1);
    meters = process(1);
    EXPECT_EQ(meters.strike[0], 0.0f);
    EXPECT_EQ(engine.display.sounding[0], 0);
    const float released = engine.display.gateDecay[0];
    EXPECT_LT(released, 1.0f);
    meters = process(120);
    record = ring[(counter - 1) % ring.size()];
    const float expected = released * static_cast<float>(std::exp(-120.0 * block / (0.12 * kRate)));
    EXPECT_NEAR(engine.display.gateDecay[0], expected, 1e-4f) << "1/e after 120 ms";
    EXPECT_EQ(record.gate[0], 0.0f);
    EXPECT_EQ(record.level[0], engine.display.gateDecay[0]) << "the voice is still releasing";
}

TEST(ArpGates, CompensationLiftsTheLevelOfAPlayingStepUpToFull)
{
    zembrik::test::PlannerScenario s;
    s.press({69});
    s.plan();
    s.runSeconds(0.05); // past the attack and the fade-in
    RenderCallSetup call;
    call.rate = zembrik::test::PlannerScenario::rate;
    call.builtin = prepareBuiltinOscillator(s.params, call.rate, 1, VowelSweep{});
    call.gainCoef = s.engine.smoothers.gainCoef;
    RenderSampleInputs in;

    // The same sample of voice 0, rendered from the same state with different gains.
    ASSERT_EQ(std::count_if(s.engine.voices.begin(), s.engine.voices.end(), [](const Voice& v) { return v.active; }), 1);
    const Voice saved = s.voice(0);
    auto output = [&](bool arpOn, float level, float compensation) {
        s.voice(0) = saved;
        call.arpOn = arpOn;
        s.engine.arp.level[0] = level;
        s.engine.arp.compensation = compensation;
        in.arpGain[0] = arpVoiceGain(s.engine.arp, 0, arpOn);
        float left = 0.0f, right = 0.0f;
        uint8_t active = 0;
        renderVoiceRun(voiceRenderPieces(s.engine), call, &in, 1, &left, &right, &active); // voice 0 is the only one active
        return left;
    };
    const float full = output(false, 1.0f, 1.0f);
    ASSERT_GT(std::fabs(full), 1e-3f);
    EXPECT_NEAR(output(false, 0.2f, 3.0f) / full, 0.2f, 1e-5f) << "no compensation while the arpeggiator is off";
    EXPECT_NEAR(output(true, 0.2f, 3.0f) / full, 0.6f, 1e-5f);
    EXPECT_NEAR(output(true, 0.5f, 3.0f) / full, 1.0f, 1e-5f) << "never above full level";
}

TEST(ArpGates, ArpeggiatorAndNoteEffectsRenderWithoutAllocating)
{
    constexpr int block = 64;
    EngineHandle handle(engine_new());
    engine_prepare(handle.get(), kRate, block, 0);
    std::vector<float> left(block), right(block);
    EngineParams params = defaultEngineParams();
    params.arpOn = 1;
    params.arpPattern = arpRandom;
    params.arpIncrement = 8.0 / kRate;
    params.nvDepth = 0.3f;
    params.nvStart = 0.0f;
    params.nlDepth = 0.5f;
    auto process = [&](int blocks) {
        for (int b = 0; b < blocks; ++b) {
            engine_process(handle.get(), left.data(), right.data(), block, &params, 1.0f, nullptr, 0, nullptr);
            params.arpPosition += block * params.arpIncrement;
            params.songPosition += block * params.beatIncrement;
        }
    };
    for (int note : {60, 64, 67})
        engine_note_on(handle.get(), note, 0.8f);
    process(20);

    zembrik::test::AllocationScope scope;
    process(200);
    for (int note : {60, 64, 67})
        engine_note_off(handle.get(), note);
    for (int note : {62, 65, 69, 72})
        engine_note_on(handle.get(), note, 0.8f);
    process(200);
    EXPECT_EQ(scope.count(), 0u);
    EXPECT_GE(handle->arp.voice, 0);
}

} // namespace

// Display gates over a run of samples: a voice that sounds shows sounding, struck and at full
// gate; the others' gates decay sample by sample. The runs: every start of a mixed sequence,
// and runs in which the same voices sound throughout (none, all, a whole group of four, a
// scattered few); the gates before them: all decaying, or some (a whole group of four and
// one more) already decayed to nothing.
TEST(ArpGates, DisplayGatesOverARunMatchOneSampleAtATime)
{
    const std::vector<uint8_t> mixed = {0x00, 0x01, 0x81, 0x00, 0x00, 0xF0, 0x0F, 0x00, 0x42, 0x42, 0x00, 0x00, 0x00};
    std::vector<std::vector<uint8_t>> runs;
    for (size_t length = 1; length <= mixed.size(); ++length)
        runs.emplace_back(mixed.begin(), mixed.begin() + static_cast<std::ptrdiff_t>(length));
    for (const uint8_t throughout : {0x00, 0xFF, 0x0F, 0xF0, 0x42})
        for (const size_t length : {size_t{1}, size_t{5}})
            runs.emplace_back(length, throughout);
    for (const int faded : {0, 5}) {
        for (const std::vector<uint8_t>& masks : runs) {
            DisplayState run, single;
            for (int v = 0; v < voiceCount; ++v)
                run.gateDecay[v] = single.gateDecay[v] = v < faded ? 0.0f : 0.1f * static_cast<float>(v + 1);
            run.strike[2] = single.strike[2] = 0.5f;
            updateDisplayGates(run, masks.data(), masks.size(), 0.97f);
            for (const uint8_t mask : masks)
                for (int v = 0; v < voiceCount; ++v) {
                    const bool sounds = (mask >> v) & 1;
                    single.sounding[v] = sounds ? 1 : 0;
                    single.strike[v] = sounds ? 1.0f : single.strike[v];
                    single.gateDecay[v] = sounds ? 1.0f : single.gateDecay[v] * 0.97f;
                }
            for (int v = 0; v < voiceCount; ++v) {
                const int first = masks.front(), length = static_cast<int>(masks.size());
                EXPECT_EQ(run.gateDecay[v], single.gateDecay[v])
                    << length << " samples from " << first << ", " << faded << " faded, voice " << v;
                EXPECT_EQ(run.strike[v], single.strike[v])
                    << length << " samples from " << first << ", " << faded << " faded, voice " << v;
                EXPECT_EQ(run.sounding[v], single.sounding[v])
                    << length << " samples from " << first << ", " << faded << " faded, voice " << v;
            }
        }
    }
}
