// Chord changes: old notes keeping their voices, new notes spread over the old voices,
// extra voices, the whole-chord move, merging into a snapshot and recruiting released voices.
#include "dsp/engine/planner/planner_scenario.h"

#include <gtest/gtest.h>

#include <vector>

using namespace zembrik::dsp;
using zembrik::test::PlannerScenario;

namespace {

// What one voice should look like after a plan.
struct VoiceOut {
    int note;
    bool gate;
    float from;      // glide start pitch
    float target;    // glide target pitch
    double duration; // glide duration, seconds
    int generation;
    bool extra;
};

void expectVoices(PlannerScenario& s, const std::vector<VoiceOut>& want, const char* name)
{
    for (size_t v = 0; v < want.size(); ++v) {
        const Voice& voice = s.voice(static_cast<int>(v));
        const VoiceOut& w = want[v];
        EXPECT_TRUE(voice.active) << name << ", voice " << v;
        EXPECT_EQ(voice.note, w.note) << name << ", voice " << v;
        EXPECT_EQ(voice.gate, w.gate) << name << ", voice " << v;
        EXPECT_FLOAT_EQ(voice.glide.startPitch, w.from) << name << ", voice " << v;
        EXPECT_EQ(voice.glide.targetPitch, w.target) << name << ", voice " << v;
        EXPECT_NEAR(voice.glide.duration, w.duration, 1e-9) << name << ", voice " << v;
        EXPECT_EQ(voice.generation, w.generation) << name << ", voice " << v;
        EXPECT_EQ(voice.extra, w.extra) << name << ", voice " << v;
        // A voice that keeps its note sounds on (long in sustain here); one that takes a
        // note restarts its attack; one that lost its note releases.
        const bool kept = w.gate && !w.extra && w.duration == 0.0 && w.from == w.target;
        EXPECT_EQ(voice.envStage, !w.gate ? envRelease : kept ? envSustain : envAttack) << name << ", voice " << v;
    }
    for (size_t v = want.size(); v < voiceCount; ++v)
        EXPECT_FALSE(s.voice(static_cast<int>(v)).active) << name << ", voice " << v;
}

// Plays the old chord, lets it sound for a while, then lets go of it and presses the new
// one within one chord window, as the chord pads do.
void playThenChange(PlannerScenario& s, std::initializer_list<int> oldChord, std::initializer_list<int> newChord)
{
    s.press(oldChord);
    s.plan();
    s.runSeconds(0.2);
    s.release(oldChord);
    s.press(newChord);
    s.plan();
}

TEST(PlannerChordChange, NewNotesSpreadOverTheOldVoicesInPitchOrder)
{
    {
        // Three new notes on eight sounding voices take slots 0, 4 (round(3.5)) and 7; the
        // other five fade toward their nearest new note. Glide 0.5 s.
        PlannerScenario s;
        playThenChange(s, {48, 52, 55, 59, 62, 65, 69, 72}, {60, 64, 67});
        expectVoices(s,
                     {
                         {60, true, 48, 60, 0.5, 1, false},
                         {52, false, 52, 60, 0.5, 1, false},
                         {55, false, 55, 60, 0.5, 1, false},
                         {59, false, 59, 60, 0.5, 1, false},
                         {64, true, 62, 64, 0.5, 1, false},
                         {65, false, 65, 64, 0.5, 1, false},
                         {69, false, 69, 67, 0.5, 1, false},
                         {67, true, 72, 67, 0.5, 1, false},
                     },
                     "three on eight");
        EXPECT_TRUE(s.voice(4).inNewChord);
        EXPECT_TRUE(s.voice(4).justStarted);
        EXPECT_FALSE(s.voice(5).inNewChord);
    }
    {
        // Five new notes on two voices: slots 0, 0, 1, 1, 1. Notes 1, 3 and 4 become extras
        // on idle voices, splitting off from the pitch of the voice whose slot they share.
        PlannerScenario s;
        playThenChange(s, {60, 72}, {55, 59, 62, 65, 69});
        expectVoices(s,
                     {
                         {55, true, 60, 55, 0.5, 1, false},
                         {62, true, 72, 62, 0.5, 1, false},
                         {59, true, 60, 59, 0.5, 1, true},
                         {65, true, 72, 65, 0.5, 1, true},
                         {69, true, 72, 69, 0.5, 1, true},
                     },
                     "five on two");
        for (int v = 2; v < 5; ++v) {
            EXPECT_EQ(s.voice(v).fadeTime, 0.0f) << v;
            EXPECT_EQ(s.voice(v).oldNote, -1) << v;
            EXPECT_TRUE(s.voice(v).snapSounding) << v;
        }
    }
    {
        // Two new notes on three voices: slots 0 and 2. The middle voice, half-way between
        // the two new notes, fades toward the lower one.
        PlannerScenario s;
        playThenChange(s, {58, 62, 66}, {60, 64});
        expectVoices(s,
                     {
                         {60, true, 58, 60, 0.5, 1, false},
                         {62, false, 62, 60, 0.5, 1, false},
                         {64, true, 66, 64, 0.5, 1, false},
                     },
                     "two on three");
    }
}

TEST(PlannerChordChange, HeldNotesKeepTheirVoicesAndOnlyTheRestMoves)
{
    struct KeepCase {
        const char* name;
        std::vector<int> letGo;
        std::vector<int> pressed;
        std::vector<VoiceOut> voices;
    };
    const KeepCase cases[] = {
        {"top note moves up a step", {67}, {69},
         {{60, true, 60, 60, 0, 1, false}, {64, true, 64, 64, 0, 1, false}, {69, true, 67, 69, 0.5, 1, false}}},
        // Two old voices are left for one new note: it takes the middle (lower) one.
        {"two notes become one", {64, 67}, {65},
         {{60, true, 60, 60, 0, 1, false}, {65, true, 64, 65, 0.5, 1, false}, {67, false, 67, 65, 0.5, 1, false}}},
        // No old voice is free: the added notes start on voices of their own, at their notes.
        {"notes added above", {}, {72, 76},
         {{60, true, 60, 60, 0, 1, false}, {64, true, 64, 64, 0, 1, false}, {67, true, 67, 67, 0, 1, false},
          {72, true, 72, 72, 0, 1, true}, {76, true, 76, 76, 0, 1, true}}},
    };
    for (const KeepCase& c : cases) {
        PlannerScenario s;
        s.press({60, 64, 67});
        s.plan();
        s.runSeconds(0.2);
        s.params.move = kMoveEclipse; // a partial change never moves
        for (int note : c.letGo)
            s.release({note});
        for (int note : c.pressed)
            s.press({note});
        s.plan();
        expectVoices(s, c.voices, c.name);
        for (int v = 0; v < voiceCount; ++v)
            EXPECT_FALSE(s.voice(v).moving) << c.name << ", voice " << v;
        // Added notes fade in slowly beside kept notes when there was no voice to glide from.
        for (size_t v = 3; v < c.voices.size(); ++v)
            EXPECT_EQ(s.voice(static_cast<int>(v)).fadeTime, 0.08f) << c.name;
    }
}

TEST(PlannerChordChange, AWholeChordChangeWithAMoveEffectMovesEveryVoice)
{
    // C major to F major (65 69 72): median 69, centre 68.5, top hub 95; move time 2 s.
    struct MoveCase {
        const char* name;
        int32_t move;
        float mid[3];
        double duration[3];
    };
    const MoveCase cases[] = {
        {"Sky", kMoveSky, {95, 95, 95}, {2.2, 2.1, 2.0}},
        {"Riser", kMoveRiser, {53, 57, 60}, {2.0, 2.0, 2.0}},
        {"Fold", kMoveFold, {69, 69, 69}, {2.02, 2.0, 2.015}},
        {"Eclipse", kMoveEclipse, {68.5f, 68.5f, 68.5f}, {2.03, 2.0, 2.03}},
    };
    for (const MoveCase& c : cases) {
        PlannerScenario s;
        s.press({60, 64, 67});
        s.plan();
        s.runSeconds(0.2);
        s.params.move = c.move;
        s.release({60, 64, 67});
        s.press({65, 69, 72});
        s.plan();
        for (int v = 0; v < 3; ++v) {
            const Voice& voice = s.voice(v);
            EXPECT_EQ(voice.note, 65 + (v == 0 ? 0 : v == 1 ? 4 : 7)) << c.name;
            EXPECT_TRUE(voice.moving) << c.name;
            EXPECT_EQ(voice.mode, c.move) << c.name;
            EXPECT_EQ(voice.glide.startPitch, static_cast<float>(60 + (v == 0 ? 0 : v == 1 ? 4 : 7))) << c.name;
            EXPECT_EQ(voice.glide.midPitch, c.mid[v]) << c.name << ", voice " << v;
            EXPECT_NEAR(voice.glide.duration, c.duration[v], 1e-9) << c.name << ", voice " << v;
        }
    }
}

TEST(PlannerChordChange, ASecondGroupWithin60MsMergesIntoTheFirstChange)
{
    // C major (voices 0, 1, 2), then 65 69, then 72 a little later.
    // First pass: 65 and 69 take slots 0 and 2; voice 1 (64) fades toward 65.
    struct MergeCase {
        const char* name;
        double gap; // seconds between the two groups
        bool merged;
        int notes[3];
        bool claimed[3];
    };
    const MergeCase cases[] = {
        // Planned again against the first snapshot: all three old voices share the notes.
        {"30 ms: merged", 0.03, true, {65, 69, 72}, {false, false, false}},
        // A new snapshot: 65 and 69 are old notes now and keep their voices; the voice that
        // faded out is recruited for 72.
        {"100 ms: a change of its own", 0.1, false, {65, 72, 69}, {true, false, true}},
    };
    for (const MergeCase& c : cases) {
        PlannerScenario s;
        s.press({60, 64, 67});
        s.plan();
        s.runSeconds(0.2);
        s.release({60, 64, 67});
        s.press({65, 69});
        const uint64_t firstWindow = s.engine.chord.windowStart;
        s.plan();
        EXPECT_EQ(s.voice(0).note, 65);
        EXPECT_FALSE(s.voice(1).gate);
        EXPECT_EQ(s.voice(2).note, 69);
        EXPECT_TRUE(s.engine.chord.mergeArmed);

        s.runSamples(static_cast<size_t>(c.gap * PlannerScenario::rate) - 193);
        const float voice0Pitch = s.pitch(0);
        const double voice0Clock = s.voice(0).glide.clock;
        s.press({72});
        const uint64_t secondWindow = s.engine.chord.windowStart;
        s.plan();

        EXPECT_EQ(s.engine.chord.snapshotStart, c.merged ? firstWindow : secondWindow) << c.name;
        for (int v = 0; v < 3; ++v) {
            EXPECT_EQ(s.voice(v).note, c.notes[v]) << c.name << ", voice " << v;
            EXPECT_TRUE(s.voice(v).gate) << c.name << ", voice " << v;
            EXPECT_EQ(s.voice(v).claimed, c.claimed[v]) << c.name << ", voice " << v;
            EXPECT_EQ(s.voice(v).glide.targetPitch, static_cast<float>(c.notes[v])) << c.name;
        }
        // Voice 0 goes on with the glide it had, in both cases.
        EXPECT_GT(s.voice(0).glide.clock, voice0Clock) << c.name;
        EXPECT_EQ(s.voice(0).glide.startPitch, 60.0f) << c.name;
        EXPECT_GT(s.pitch(0), voice0Pitch) << c.name;
        // Voices 1 and 2 leave from where they were.
        EXPECT_GT(s.voice(1).glide.startPitch, 64.0f) << c.name;
        EXPECT_LT(s.voice(1).glide.startPitch, 65.0f) << c.name;
        EXPECT_FALSE(s.voice(3).active) << c.name;
    }
}

// A merge pass that leaves a voice on the glide it already runs leaves its move running
// too: its detune blooms on with the voices that were given new glides.
TEST(PlannerChordChange, AVoiceThatKeepsItsMoveInAMergeKeepsItsBloom)
{
    PlannerScenario s;
    s.params.wash = 0.0f; // no extra spread: only the move widens the detune
    s.press({60, 64, 67});
    s.plan();
    s.runSeconds(0.2);
    s.params.move = kMoveEclipse;
    s.release({60, 64, 67});
    s.press({65, 69});
    s.plan();
    ASSERT_TRUE(s.voice(0).moving);
    s.runSeconds(0.03);
    const double clock = s.voice(0).glide.clock;
    s.press({72});
    s.plan(); // merged: voice 0 keeps 65 and its glide, voices 1 and 2 get new ones

    ASSERT_EQ(s.voice(0).note, 65);
    ASSERT_EQ(s.voice(0).glide.startPitch, 60.0f);
    ASSERT_GT(s.voice(0).glide.clock, clock);
    s.runSamples(1);
    for (int v = 0; v < 3; ++v) {
        EXPECT_TRUE(s.voice(v).moving) << "voice " << v;
        EXPECT_EQ(s.voice(v).mode, kMoveEclipse) << "voice " << v;
        EXPECT_GE(s.engine.display.detuneShown[v], 2.0f * s.params.detune) << "voice " << v;
    }
}

TEST(PlannerChordChange, ExtrasOfAnEarlierPassAreDroppedOrKept)
{
    // Old chord 60 72 on voices 0 and 1. First group 55 59 62: slots 0, 1, 1, so 62 is an
    // extra on voice 2, starting from 72.
    struct ExtraCase {
        const char* name;
        int added;      // pressed 20 ms later
        int notes[5];   // of voices 0..4; -1: idle
        bool gates[5];
        bool extras[5];
        bool fastRelease[5];
    };
    const ExtraCase cases[] = {
        // 55 59 62 65: slots 0, 0, 1, 1. 62 now has voice 1, so the old extra goes at once;
        // 59 and 65 are extras on new voices.
        {"added above", 65, {55, 62, 62, 59, 65}, {true, true, false, true, true}, {false, false, false, true, true},
         {false, false, true, false, false}},
        // 50 55 59 62: slots 0, 0, 1, 1. 62 is an extra again and keeps voice 2; 55 is a new extra.
        {"added below", 50, {50, 59, 62, 55, -1}, {true, true, true, true, false}, {false, false, true, true, false},
         {false, false, false, false, false}},
    };
    for (const ExtraCase& c : cases) {
        PlannerScenario s;
        playThenChange(s, {60, 72}, {55, 59, 62});
        ASSERT_TRUE(s.voice(2).extra);
        ASSERT_EQ(s.voice(2).note, 62);
        const int32_t extraGeneration = s.voice(2).generation;

        s.runSeconds(0.02);
        s.press({c.added});
        s.plan();
        for (int v = 0; v < 5; ++v) {
            EXPECT_EQ(s.voice(v).active, c.notes[v] >= 0) << c.name << ", voice " << v;
            if (c.notes[v] < 0)
                continue;
            EXPECT_EQ(s.voice(v).note, c.notes[v]) << c.name << ", voice " << v;
            EXPECT_EQ(s.voice(v).gate, c.gates[v]) << c.name << ", voice " << v;
            EXPECT_EQ(s.voice(v).extra, c.extras[v]) << c.name << ", voice " << v;
            EXPECT_EQ(s.voice(v).fastRelease, c.fastRelease[v]) << c.name << ", voice " << v;
        }
        EXPECT_EQ(s.voice(2).generation, extraGeneration) << c.name;
        EXPECT_EQ(s.voice(3).generation, 1) << c.name;
    }
}

TEST(PlannerChordChange, AChordPressedAfterALetGoGlidesOutOfTheVoicesReleasedLast)
{
    // 60 64 67 on voices 0, 1, 2. 60 is let go first, 64 and 67 some time later; 200 ms
    // after that, 65 69 72 is pressed.
    struct RecruitCase {
        const char* name;
        double firstLetGo; // seconds before the others
        float glide;
        std::vector<VoiceOut> voices;
    };
    const RecruitCase cases[] = {
        // Voice 0 was released more than 80 ms before the last release: it keeps fading.
        // Voices 1 and 2 take 65 and 69; 72 splits off from voice 2.
        {"first let go 100 ms earlier", 0.1, 0.5f,
         {{60, false, 60, 60, 0, 1, false},
          {65, true, 64, 65, 0.5, 1, false},
          {69, true, 67, 69, 0.5, 1, false},
          {72, true, 67, 72, 0.5, 1, true}}},
        {"first let go 50 ms earlier", 0.05, 0.5f,
         {{65, true, 60, 65, 0.5, 1, false}, {69, true, 64, 69, 0.5, 1, false}, {72, true, 67, 72, 0.5, 1, false}}},
        // Without a glide nothing is recruited: the new chord starts on voices of its own.
        {"no glide", 0.05, 0.0f,
         {{60, false, 60, 60, 0, 1, false},
          {64, false, 64, 64, 0, 1, false},
          {67, false, 67, 67, 0, 1, false},
          {65, true, 65, 65, 0, 1, true},
          {69, true, 69, 69, 0, 1, true},
          {72, true, 72, 72, 0, 1, true}}},
    };
    for (const RecruitCase& c : cases) {
        PlannerScenario s;
        s.params.glide = c.glide;
        s.press({60, 64, 67});
        s.plan();
        s.runSeconds(0.2);
        s.release({60});
        s.plan();
        s.runSeconds(c.firstLetGo);
        s.release({64, 67});
        s.plan();
        s.runSeconds(0.2);
        s.press({65, 69, 72});
        s.plan();
        expectVoices(s, c.voices, c.name);
    }
}

} // namespace
