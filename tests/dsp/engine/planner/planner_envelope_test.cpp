// Chord plans that depend on the voices' envelopes as the renderer runs them: a new note
// steals the released voice that has faded furthest, a voice whose release has ended is
// idle again and starts afresh, and a chord pressed after a let-go glides out of the
// voices that still sound.
#include "dsp/engine/planner/planner_scenario.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace zembrik::dsp;
using zembrik::test::PlannerScenario;

namespace {

constexpr int kEightNotes[voiceCount] = {48, 50, 52, 53, 55, 57, 59, 60}; // voice v plays note v

// Only envelopes matter here, so the voices play the cheapest oscillator: the sub alone
// (which still runs through the voice filter).
void soundSubOnly(PlannerScenario& s)
{
    s.params.voiceMode = 3;
    s.params.sub = 0.5f;
}

// Eight voices sounding for a while.
void playEight(PlannerScenario& s)
{
    soundSubOnly(s);
    for (int note : kEightNotes)
        s.press({note});
    s.plan();
    s.runSeconds(0.2);
}

void letGoOfVoice(PlannerScenario& s, int v)
{
    s.release({kEightNotes[v]});
    s.plan();
}

TEST(PlannerEnvelopes, AnExtraNoteStealsTheReleasedVoiceThatFadedFurthest)
{
    struct StealCase {
        const char* name;
        int first;       // voice released first
        int second;      // voice released 0.2 s later, or together with the first (together)
        bool together;
        int stolen;
    };
    const StealCase cases[] = {
        {"the higher voice was released earlier", 6, 2, false, 6},
        {"the lower voice was released earlier", 2, 6, false, 2},
        {"released together: equal levels, the lower index", 6, 2, true, 2},
    };
    for (const StealCase& c : cases) {
        PlannerScenario s;
        s.params.glide = 0.0f; // no recruiting: the new note needs a voice of its own
        playEight(s);
        if (c.together) {
            s.release({kEightNotes[c.first], kEightNotes[c.second]});
            s.plan();
        } else {
            letGoOfVoice(s, c.first);
            s.runSeconds(0.2);
            letGoOfVoice(s, c.second);
        }
        s.runSeconds(0.1);
        const float firstLevel = s.voice(c.first).level;
        const float secondLevel = s.voice(c.second).level;
        ASSERT_GT(firstLevel, 0.0f) << c.name << ": both still ring";
        if (c.together)
            EXPECT_EQ(firstLevel, secondLevel) << c.name;
        else
            EXPECT_LT(firstLevel, secondLevel) << c.name;

        s.press({72});
        s.plan();
        const int kept = c.stolen == c.first ? c.second : c.first;
        const Voice& stolen = s.voice(c.stolen);
        EXPECT_EQ(stolen.note, 72) << c.name;
        EXPECT_TRUE(stolen.active && stolen.gate && stolen.extra) << c.name;
        EXPECT_EQ(stolen.generation, 2) << c.name;
        EXPECT_EQ(stolen.envStage, envAttack) << c.name;
        EXPECT_EQ(stolen.envValue, 0.0f) << c.name << ": an extra starts from silence";
        EXPECT_EQ(s.voice(kept).note, kEightNotes[kept]) << c.name;
        EXPECT_FALSE(s.voice(kept).gate) << c.name;
        EXPECT_EQ(s.voice(kept).envStage, envRelease) << c.name;
        for (int v = 0; v < voiceCount; ++v) {
            if (v != c.first && v != c.second) {
                EXPECT_EQ(s.voice(v).note, kEightNotes[v]) << c.name << ", voice " << v;
            }
        }
    }
}

TEST(PlannerEnvelopes, AMovingChordAfterALetGoStealsTheVoicesReleasedFirst)
{
    PlannerScenario s;
    playEight(s);
    // Let go one key at a time, 50 ms apart, in a shuffled voice order.
    const int order[voiceCount] = {5, 2, 7, 0, 3, 6, 1, 4};
    for (int v : order) {
        letGoOfVoice(s, v);
        s.runSeconds(0.05);
    }
    for (int v = 1; v < voiceCount; ++v)
        ASSERT_LT(s.voice(order[v - 1]).level, s.voice(order[v]).level) << "released earlier, fainter";

    // Nothing is held and the chord moves: a fresh chord, taking the two faintest voices.
    s.params.move = kMoveFold;
    s.press({62, 65});
    s.runUntilPlan();
    const float keptEnvelope[2] = {s.voice(5).envValue, s.voice(2).envValue};
    s.planNow();
    const struct {
        int voice;
        int note;
    } stolen[] = {{5, 62}, {2, 65}};
    for (int i = 0; i < 2; ++i) {
        const Voice& voice = s.voice(stolen[i].voice);
        EXPECT_EQ(voice.note, stolen[i].note) << stolen[i].voice;
        EXPECT_TRUE(voice.gate && voice.moving) << stolen[i].voice;
        EXPECT_EQ(voice.generation, 2) << stolen[i].voice;
        EXPECT_EQ(voice.envValue, keptEnvelope[i]) << "a stolen voice goes on from its level";
        EXPECT_EQ(voice.fadeProgress, 0.0f) << stolen[i].voice;
        EXPECT_EQ(voice.fadeStart, 0.3f) << "it dips and fades back in";
    }
    for (int v : {0, 1, 3, 4, 6, 7}) {
        EXPECT_FALSE(s.voice(v).gate) << v;
        EXPECT_EQ(s.voice(v).generation, 1) << v;
    }
}

TEST(PlannerEnvelopes, AVoiceWhoseReleaseEndedStartsAfreshWhenTakenAgain)
{
    PlannerScenario s;
    s.params.glide = 0.0f;
    s.params.release = 0.3f; // 1e-4 is reached 0.4 s after the release begins
    playEight(s);
    letGoOfVoice(s, 3);
    s.runSeconds(0.25);
    letGoOfVoice(s, 1);
    s.runSeconds(0.2);

    // Voice 3 ended 0.05 s ago; voice 1 still rings.
    const Voice& ended = s.voice(3);
    EXPECT_FALSE(ended.active);
    EXPECT_EQ(ended.envStage, envIdle);
    EXPECT_EQ(ended.level, 0.0f);
    EXPECT_TRUE(s.voice(1).active);
    EXPECT_GT(s.voice(1).level, 0.0f);
    const float oldDriftPhase = ended.driftPhase[0];
    ASSERT_NE(ended.filterState[0], 0.0f) << "the filter kept running to the end";

    s.press({72});
    s.plan();
    EXPECT_EQ(ended.note, 72);
    EXPECT_TRUE(ended.active && ended.gate);
    EXPECT_EQ(ended.generation, 2);
    EXPECT_EQ(ended.envValue, 0.0f);
    EXPECT_EQ(ended.fadeStart, 0.0f);
    EXPECT_EQ(ended.filterEnvValue, 0.0f);
    for (float state : ended.filterState)
        EXPECT_EQ(state, 0.0f);
    EXPECT_NE(ended.driftPhase[0], oldDriftPhase) << "a fresh random start";
    EXPECT_EQ(s.voice(1).note, kEightNotes[1]) << "the voice still sounding is left alone";
    EXPECT_EQ(s.voice(1).envStage, envRelease);
}

TEST(PlannerEnvelopes, AChordAfterALetGoGlidesOutOfTheVoicesThatStillSound)
{
    // C major on voices 0, 1, 2 is let go (60 first, 64 and 67 50 ms later); F major is
    // pressed a while after. Release 0.3 s: a voice ends 0.4 s after its release began.
    struct VoiceOut {
        int note;
        float from;    // glide start pitch
        double glide;  // seconds
        int generation;
        bool freshStart; // started from silence rather than from its fading level
    };
    struct RecruitCase {
        const char* name;
        double wait; // seconds from the later let-go to F major
        VoiceOut voices[3];
    };
    const RecruitCase cases[] = {
        // All three still ring: recruited, they glide to F major from where they are.
        {"all still sounding", 0.15, {{65, 60, 0.5, 1, false}, {69, 64, 0.5, 1, false}, {72, 67, 0.5, 1, false}}},
        // Voice 0 has ended: the two that ring take 65 and 69, and 72 splits off from
        // voice 2 onto the idle voice 0.
        {"the first let go has ended", 0.36, {{72, 67, 0.5, 2, true}, {65, 64, 0.5, 1, false}, {69, 67, 0.5, 1, false}}},
        // All ended: a fresh chord on idle voices; the notes start where they are.
        {"all ended", 0.45, {{65, 65, 0.0, 2, true}, {69, 69, 0.0, 2, true}, {72, 72, 0.0, 2, true}}},
    };
    for (const RecruitCase& c : cases) {
        PlannerScenario s;
        soundSubOnly(s);
        s.params.release = 0.3f;
        s.press({60, 64, 67});
        s.plan();
        s.runSeconds(0.2);
        s.release({60});
        s.plan();
        s.runSeconds(0.05);
        s.release({64, 67});
        s.plan();
        s.runSeconds(c.wait);
        s.press({65, 69, 72});
        s.runUntilPlan();
        float levelBefore[3];
        for (int v = 0; v < 3; ++v)
            levelBefore[v] = s.voice(v).envValue;
        s.planNow();

        for (int v = 0; v < 3; ++v) {
            const Voice& voice = s.voice(v);
            const VoiceOut& want = c.voices[v];
            EXPECT_EQ(voice.note, want.note) << c.name << ", voice " << v;
            EXPECT_TRUE(voice.active && voice.gate) << c.name << ", voice " << v;
            EXPECT_EQ(voice.glide.startPitch, want.from) << c.name << ", voice " << v;
            EXPECT_EQ(voice.glide.targetPitch, static_cast<float>(want.note)) << c.name << ", voice " << v;
            EXPECT_NEAR(voice.glide.duration, want.glide, 1e-9) << c.name << ", voice " << v;
            EXPECT_EQ(voice.generation, want.generation) << c.name << ", voice " << v;
            EXPECT_EQ(voice.envStage, envAttack) << c.name << ", voice " << v;
            if (want.freshStart) {
                EXPECT_EQ(voice.envValue, 0.0f) << c.name << ", voice " << v;
            } else {
                EXPECT_GT(levelBefore[v], 0.0f) << c.name << ", voice " << v;
                EXPECT_EQ(voice.envValue, levelBefore[v]) << c.name << ": goes on from its fading level";
            }
        }
        for (int v = 3; v < voiceCount; ++v)
            EXPECT_FALSE(s.voice(v).active) << c.name << ", voice " << v;

        // A recruited voice rises back from where it was, without a dip; a fresh one fades
        // in over the 20 ms attack setting. Both are at full level 25 ms on.
        float lowest[3] = {1.0f, 1.0f, 1.0f};
        for (int i = 0; i < 1200; ++i) {
            s.runSamples(1);
            for (int v = 0; v < 3; ++v)
                lowest[v] = std::min(lowest[v], s.voice(v).level);
        }
        for (int v = 0; v < 3; ++v) {
            if (!c.voices[v].freshStart) {
                EXPECT_GE(lowest[v], levelBefore[v] * 0.99f) << c.name << ", voice " << v;
            }
            EXPECT_GT(s.voice(v).level, 0.99f) << c.name << ", voice " << v;
        }
    }
}

} // namespace
