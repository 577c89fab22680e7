// The voice envelope: the fixed 3 ms attack, decay and release times to -60 dB, the end of a
// release at 1e-4, and a released voice in the engine going quiet and inactive.
#include "zembrik_dsp.h"
#include "zembrik_dsp_defaults.h"

#include "engine/engine_handle.h"
#include "engine/voice/voice_envelope.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace zembrik::dsp;

namespace {

Voice voiceAt(double rate, EnvelopeSettings settings, uint8_t stage, float value)
{
    Voice voice;
    voice.envRate = rate;
    giveEnvelopeSettings(voice, settings);
    voice.envStage = stage;
    voice.envValue = value;
    return voice;
}

// Samples until the envelope leaves the given stage (or the voice ends); at most `limit`.
int samplesInStage(Voice& voice, uint8_t stage, int limit)
{
    int n = 0;
    while (voice.envStage == stage && n < limit) {
        ++n;
        if (advanceEnvelope(voice))
            break;
    }
    return n;
}

TEST(RenderEnvelope, AttackTakesThreeMillisecondsWhateverTheAttackSetting)
{
    for (double rate : {48000.0, 88200.0, 96000.0}) {
        for (float attack : {0.003f, 0.5f}) {
            Voice voice = voiceAt(rate, {attack, 0.4f, 0.5f, 0.9f}, envAttack, 0.0f);
            const int n = samplesInStage(voice, envAttack, 100000);
            EXPECT_NEAR(n, 0.003 * rate, 1.0) << rate;
            EXPECT_EQ(voice.envValue, 1.0f);
            EXPECT_EQ(voice.envStage, envDecay);
        }
    }
}

TEST(RenderEnvelope, DecayAndReleaseFallSixtyDecibelsInTheirTimes)
{
    struct TimeCase {
        uint8_t stage;
        float seconds;
        float sustain;
        double rate;
    };
    const TimeCase cases[] = {
        {envDecay, 0.4f, 0.0f, 48000.0},  {envDecay, 0.4f, 0.5f, 96000.0}, {envRelease, 0.9f, 1.0f, 48000.0},
        {envRelease, 0.05f, 1.0f, 88200.0},
    };
    for (const TimeCase& c : cases) {
        const EnvelopeSettings settings{0.003f, c.seconds, c.sustain, c.seconds};
        Voice voice = voiceAt(c.rate, settings, c.stage, 1.0f);
        const int n = static_cast<int>(std::lround(c.seconds * c.rate));
        for (int i = 0; i < n; ++i)
            advanceEnvelope(voice);
        // The distance to the level it falls toward is down by 1000.
        const float target = c.stage == envDecay ? c.sustain : 0.0f;
        EXPECT_NEAR((voice.envValue - target) / (1.0f - target), 0.001f, 2e-5f) << c.seconds;
    }
}

TEST(RenderEnvelope, ReleaseEndsBelowOneTenThousandth)
{
    // From 1 a release reaches 1e-4 after 4/3 of its -60 dB time; the fast release uses 5 ms.
    for (bool fast : {false, true}) {
        const double rate = 48000.0;
        Voice voice = voiceAt(rate, {0.003f, 0.4f, 1.0f, 0.3f}, envRelease, 1.0f);
        voice.fastRelease = fast;
        const int n = samplesInStage(voice, envRelease, 100000);
        const double seconds = fast ? 0.005 : 0.3;
        EXPECT_NEAR(n, 4.0 / 3.0 * seconds * rate, 2.0) << fast;
        EXPECT_EQ(voice.envStage, envIdle);
        EXPECT_EQ(voice.envValue, 0.0f);
    }
    Voice idle = voiceAt(48000.0, {}, envIdle, 0.0f);
    EXPECT_TRUE(advanceEnvelope(idle)) << "an idle voice ends at once";
}

TEST(RenderEnvelope, DecayStopsAtTheSustainLevel)
{
    Voice voice = voiceAt(48000.0, {0.003f, 0.05f, 0.125f, 0.9f}, envDecay, 1.0f);
    samplesInStage(voice, envDecay, 100000);
    EXPECT_EQ(voice.envStage, envSustain);
    EXPECT_EQ(voice.envValue, 0.125f);
}

struct EngineDeleter {
    void operator()(::Engine* e) const { engine_free(e); }
};

TEST(RenderEnvelope, AReleasedVoiceEndsAndReportsLevelZero)
{
    std::unique_ptr<::Engine, EngineDeleter> engine(engine_new());
    const double rate = 96000.0; // no oversampling
    engine_prepare(engine.get(), rate, 96, 0);
    EngineParams params = defaultEngineParams();
    params.release = 0.3f;
    params.sustain = 1.0f;
    std::vector<float> left(96), right(96);
    const auto process = [&](int blocks) {
        for (int b = 0; b < blocks; ++b)
            engine_process(engine.get(), left.data(), right.data(), 96, &params, 1.0f, nullptr, 0, nullptr);
    };
    zembrik::dsp::Engine& e = *engine;

    engine_note_on(engine.get(), 60, 0.8f);
    process(100); // 100 ms
    ASSERT_TRUE(e.voices[0].active);
    EXPECT_NEAR(engine_meters(engine.get())->level[0], 1.0f, 1e-3f);

    engine_note_off(engine.get(), 60);
    // The window closes 4 ms in; 1e-4 is reached 0.4 s after that.
    process(400);
    EXPECT_TRUE(e.voices[0].active) << "still releasing";
    EXPECT_GT(engine_meters(engine.get())->level[0], 0.0f);
    process(10);
    EXPECT_FALSE(e.voices[0].active);
    EXPECT_FALSE(e.voices[0].gate);
    EXPECT_EQ(e.voices[0].level, 0.0f);
    EXPECT_EQ(engine_meters(engine.get())->level[0], 0.0f);
    EXPECT_TRUE(engine_is_silent(engine.get()));
}

} // namespace
