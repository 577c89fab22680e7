// The noise of a run of the voices, and the voices active before each sample. In each sample
// that sounds noise, each voice still sounding takes the next two draws of the engine's
// generator, left then right, the voices in their order; a sample without noise gives the
// voices silence and takes no draw, and a voice after its last sample takes none. So the draws
// a voice hears do not depend on how the samples are grouped into runs or on how many voices
// sound beside it.
#include "dsp/engine/planner/planner_scenario.h"
#include "engine/math/rng_run.h"
#include "engine/voice/voice_envelope.h"
#include "engine/voice/voice_render.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

using namespace zembrik::dsp;

namespace {

constexpr size_t kCount = 48;

struct NoiseCase {
    const char* name;
    int voices;          // notes held, one voice each
    int ending;          // a voice whose release ends inside the run, or -1
    size_t noiseFrom;    // the noise level is above the gate over samples [noiseFrom, noiseUntil)
    size_t noiseUntil;
};

const NoiseCase kCases[] = {
    {"eight voices, the noise switched on mid-run", 8, -1, 20, kCount},
    {"eight voices, the noise switched off mid-run", 8, -1, 0, 29},
    {"eight voices, one ending mid-run", 8, 3, 0, kCount},
    {"five voices, the noise on mid-run and one ending", 5, 1, 7, kCount},
    {"a voice alone, the noise on and off", 1, -1, 5, 40},
};

} // namespace

TEST(VoiceRunNoise, SoundingVoicesTakeTheDrawsSampleBySampleInVoiceOrder)
{
    const int notes[] = {48, 52, 55, 59, 60, 64, 67, 71};
    for (const NoiseCase& c : kCases) {
        SCOPED_TRACE(c.name);
        zembrik::test::PlannerScenario s;
        s.params.voiceMode = 0;
        s.params.noise = 0.2f;
        for (int n = 0; n < c.voices; ++n)
            s.press({notes[n]});
        s.plan();
        s.runSeconds(0.05); // past the attack and the fade-in
        const auto active = [](const Voice& v) { return v.active; };
        ASSERT_EQ(std::count_if(s.engine.voices.begin(), s.engine.voices.end(), active), c.voices);
        if (c.ending >= 0) {
            // A release about to fall below the floor: the voice ends a few samples in.
            Voice& voice = s.voice(c.ending);
            ASSERT_TRUE(voice.active);
            voice.envStage = envRelease;
            voice.envValue = 1.5f * kEnvelopeFloor;
            voice.releaseCoef = 0.9f;
        }
        RenderCallSetup call;
        call.rate = zembrik::test::PlannerScenario::rate;
        call.builtin = prepareBuiltinOscillator(s.params, call.rate, 1, VowelSweep{});
        call.gainCoef = s.engine.smoothers.gainCoef;
        RenderSampleInputs in[kCount];
        for (size_t k = 0; k < kCount; ++k)
            in[k].noise = k >= c.noiseFrom && k < c.noiseUntil ? 0.2f : 0.0f;

        uint8_t inRun = 0;
        for (int v = 0; v < voiceCount; ++v)
            inRun |= s.voice(v).active ? voiceBit(v) : 0;
        const Rng before = s.engine.rng;
        float left[kCount] = {}, right[kCount] = {};
        uint8_t activeBefore[kCount];
        renderVoiceRun(voiceRenderPieces(s.engine), call, in, kCount, left, right, activeBefore);

        const OscillatorInputRows& rows = s.engine.voiceRun->inputs;
        if (c.ending >= 0) {
            ASSERT_GT(rows.length[c.ending], 0u);
            ASSERT_LT(rows.length[c.ending], kCount);
        }
        Rng expected = before;
        for (size_t k = 0; k < kCount; ++k) {
            const bool noisy = k >= c.noiseFrom && k < c.noiseUntil;
            for (int v = 0; v < voiceCount; ++v) {
                const bool sounds = (inRun & voiceBit(v)) != 0 && k < rows.length[v];
                ASSERT_EQ((activeBefore[k] & voiceBit(v)) != 0, sounds) << "sample " << k << ", voice " << v;
                if (!sounds)
                    continue;
                const float wantLeft = noisy ? noiseFromDraw(next(expected)) : 0.0f;
                const float wantRight = noisy ? noiseFromDraw(next(expected)) : 0.0f;
                ASSERT_EQ(rows.noiseLeft[k][v], wantLeft) << "sample " << k << ", voice " << v;
                ASSERT_EQ(rows.noiseRight[k][v], wantRight) << "sample " << k << ", voice " << v;
            }
        }
        EXPECT_EQ(s.engine.rng.state, expected.state) << "the generator is left after the run's last draw";
    }
}
