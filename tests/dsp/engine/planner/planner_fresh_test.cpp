// Fresh chords: voices taken from idle or stolen, the start glides of the move effects,
// the excursion limit, re-plans within a burst, and the release of the last notes.
#include "dsp/engine/planner/planner_scenario.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace zembrik::dsp;
using zembrik::test::PlannerScenario;

namespace {

// Three notes pressed out of order at full velocity, with the scenario's Normal move, must land
// ascending on voices 0 to 2, jump straight to their pitch with no glide, and leave every other
// voice idle.
TEST(PlannerFreshChord, IdleVoicesTakeTheNotesInAscendingOrderAndJump)
{
    PlannerScenario s;
    s.press({67, 60, 64}, 1.0f);
    s.plan();
    // Velocity 1.0 with velocityAmount 1 gives 1.27^0.85, the same value velocityGain returns in
    // the selection tests; both the current and the target gain must start there, with no ramp.
    const float loudGain = std::pow(1.27f, 0.85f);
    for (int v = 0; v < 3; ++v) {
        const Voice& voice = s.voice(v);
        // The nested choice maps voice 0, 1, 2 to 60, 64, 67: sorted order, not press order.
        EXPECT_EQ(voice.note, 60 + (v == 0 ? 0 : v == 1 ? 4 : 7)) << v;
        EXPECT_TRUE(voice.active && voice.gate) << v;
        EXPECT_FALSE(voice.moving) << v;
        EXPECT_EQ(voice.generation, 1) << v;
        EXPECT_EQ(voice.envStage, envAttack) << v;
        EXPECT_FLOAT_EQ(voice.gain, loudGain) << v;
        EXPECT_FLOAT_EQ(voice.targetGain, loudGain) << v;
        // A zero duration with the target on the note is what a jump looks like, so pitch(v)
        // already reads the note.
        EXPECT_EQ(voice.glide.duration, 0.0) << v;
        EXPECT_EQ(voice.glide.targetPitch, static_cast<float>(voice.note)) << v;
        EXPECT_EQ(s.pitch(v), static_cast<float>(voice.note)) << v;
        // Started from silence, with a fresh random start state.
        EXPECT_TRUE(voice.justStarted) << v;
        EXPECT_EQ(voice.builtin.fmEnv[0], 1.0f) << v;
        EXPECT_EQ(voice.fadeProgress, 0.0f) << v;
        EXPECT_EQ(voice.fadeStart, 0.0f) << v;
        // The drift phase is drawn by initVoice, so a non-zero value shows that the voice was
        // freshly initialised; the idle voices below keep 0.
        EXPECT_NE(voice.driftPhase[0], 0.0f) << v;
    }
    for (int v = 3; v < voiceCount; ++v) {
        EXPECT_FALSE(s.voice(v).active) << v;
        EXPECT_EQ(s.voice(v).generation, 0) << v;
        EXPECT_EQ(s.voice(v).driftPhase[0], 0.0f) << v;
    }
    // A fresh chord leaves mergeArmed cleared.
    EXPECT_FALSE(s.engine.chord.mergeArmed);
}

// Each case presses the same four-note chord and checks, per voice, where its glide starts, how
// long it lasts and which curve it takes.
TEST(PlannerFreshChord, EachMoveModeStartsItsGlidesFromItsHub)
{
    // Chord 60 64 67 71: median 64, centre 65.5, hubs 34.5 and 93.5, top hub 94; move time 2 s.
    struct ModeCase {
        const char* name;
        int32_t move;
        // Start pitch of voices 0 to 3, in note order.
        float start[4];
        // Sky's 2.3, 2.2, 2.1, 2.0 gives each lower voice 0.1 s more, so the top note lands first.
        double duration[4];
        bool exponential;
        bool twoSegments; // attack and hold parts around the centre
    };
    const ModeCase cases[] = {
        {"Sky falls from the top hub, the top note first", kMoveSky, {94, 94, 94, 94}, {2.3, 2.2, 2.1, 2.0}, false, false},
        {"Riser rises from an octave below", kMoveRiser, {48, 52, 55, 59}, {2.0, 2.0, 2.0, 2.0}, true, false},
        {"Fold fans out from the median", kMoveFold, {64, 64, 64, 64}, {2.02, 2.0, 2.015, 2.035}, false, false},
        {"Eclipse comes in from both hubs", kMoveEclipse, {34.5f, 34.5f, 93.5f, 93.5f}, {2.045, 2.015, 2.015, 2.045},
         false, true},
        {"a move above the last mode acts as Fold", 9, {64, 64, 64, 64}, {2.02, 2.0, 2.015, 2.035}, false, false},
    };
    for (const ModeCase& c : cases) {
        PlannerScenario s;
        s.params.move = c.move;
        s.press({60, 64, 67, 71});
        s.plan();
        for (int v = 0; v < 4; ++v) {
            const Voice& voice = s.voice(v);
            const GlideRecord& glide = voice.glide;
            EXPECT_TRUE(voice.moving) << c.name << ", voice " << v;
            EXPECT_EQ(voice.mode, std::min(c.move, kMoveFold)) << c.name;
            EXPECT_EQ(glide.startPitch, c.start[v]) << c.name << ", voice " << v;
            EXPECT_EQ(glide.targetPitch, static_cast<float>(voice.note)) << c.name << ", voice " << v;
            // The durations are doubles built from small additions to the move time, so they are
            // compared within 1e-9 and not exactly.
            EXPECT_NEAR(glide.duration, c.duration[v], 1e-9) << c.name << ", voice " << v;
            EXPECT_EQ(glide.startDelay, 0.0) << c.name;
            EXPECT_EQ(glide.shape, 0.5f) << c.name;
            EXPECT_EQ(glide.exponential, c.exponential) << c.name;
            // Only two-segment glides get non-zero attack and hold parts; every other mode leaves
            // both at 0.
            EXPECT_EQ(glide.attackPart, c.twoSegments ? 0.516f : 0.0f) << c.name;
            EXPECT_EQ(glide.holdPart, c.twoSegments ? 0.097f : 0.0f) << c.name;
            if (c.twoSegments) {
                // Both halves of Eclipse pass through the chord centre (60 + 71) / 2 = 65.5.
                EXPECT_EQ(glide.midPitch, 65.5f) << c.name;
            }
            // One sample of the glide has run: the voice is still at its start.
            EXPECT_NEAR(s.pitch(v), c.start[v], 1e-3f) << c.name << ", voice " << v;
        }
    }
}

// Sky and Riser move even a single note, Eclipse and Fold need at least two, a move time of 0.01 s
// counts as none, and Normal never moves.
TEST(PlannerFreshChord, MovesThatNeedTwoNotesOrAMoveTimeLetTheVoiceJump)
{
    struct JumpCase {
        const char* name;
        int32_t move;
        float moveTime;
        std::vector<int> notes;
        bool moving;
        // The case lists the full start only for voice 0, which every case uses.
        float start; // of voice 0
    };
    const JumpCase cases[] = {
        {"Sky on a single note still falls", kMoveSky, 2.0f, {60}, true, 83.0f},
        {"Riser on a single note still rises", kMoveRiser, 2.0f, {60}, true, 48.0f},
        {"Eclipse needs two notes", kMoveEclipse, 2.0f, {60}, false, 60.0f},
        {"Fold needs two notes", kMoveFold, 2.0f, {60}, false, 60.0f},
        {"no move time", kMoveEclipse, 0.01f, {60, 64}, false, 60.0f},
        {"Normal", kMoveNormal, 2.0f, {60, 64}, false, 60.0f},
    };
    for (const JumpCase& c : cases) {
        PlannerScenario s;
        s.params.move = c.move;
        s.params.moveTime = c.moveTime;
        // Notes are pressed one call at a time, but all before the single plan, so they fall in
        // one chord window.
        for (int note : c.notes)
            s.press({note});
        s.plan();
        EXPECT_EQ(s.voice(0).moving, c.moving) << c.name;
        // A voice is moving exactly when its glide has a positive duration.
        EXPECT_EQ(s.voice(0).glide.duration > 0.0, c.moving) << c.name;
        // A moving voice is checked at its glide start; a jumping one at its current pitch, which
        // is already its note.
        EXPECT_EQ(c.moving ? s.voice(0).glide.startPitch : s.pitch(0), c.start) << c.name;
    }
}

// With bend limit 2 the excursion limit is 1, so voice 0 (note 60) starts at 59 and not 34.5, and
// voice 2 (note 67) starts at 68 and not 93.5; each mid pitch is clamped the same way, giving 61
// and 66. A limit of 0 leaves the glides unclamped, and 48 allows more than any of these offsets.
TEST(PlannerFreshChord, HostedBendRangeKeepsMoveGlidesNearTheirNotes)
{
    // Eclipse on 60 64 67 71: lower half from 34.5, upper half from 93.5, via the centre 65.5.
    struct LimitCase {
        float bendLimit;
        float start[4];
        float mid[4];
    };
    const LimitCase cases[] = {
        {2.0f, {59, 63, 68, 72}, {61, 65, 66, 70}},
        {1.0f, {59.6f, 63.6f, 67.4f, 71.4f}, {60.4f, 64.4f, 66.6f, 70.6f}},
        {0.0f, {34.5f, 34.5f, 93.5f, 93.5f}, {65.5f, 65.5f, 65.5f, 65.5f}},
        {48.0f, {34.5f, 34.5f, 93.5f, 93.5f}, {65.5f, 65.5f, 65.5f, 65.5f}},
    };
    for (const LimitCase& c : cases) {
        PlannerScenario s;
        s.params.move = kMoveEclipse;
        s.params.hostedBendLimit = c.bendLimit;
        s.press({60, 64, 67, 71});
        s.plan();
        for (int v = 0; v < 4; ++v) {
            EXPECT_FLOAT_EQ(s.voice(v).glide.startPitch, c.start[v]) << c.bendLimit << ", voice " << v;
            EXPECT_FLOAT_EQ(s.voice(v).glide.midPitch, c.mid[v]) << c.bendLimit << ", voice " << v;
        }
    }
}

TEST(PlannerFreshChord, ReplansWithinTheBurstReuseTheVoicesInPitchOrder)
{
    struct BurstCase {
        const char* name;
        // Measured from the first plan; runSeconds rounds it to whole samples.
        double later;             // seconds after the first chord's plan
        std::vector<int> pressed; // then
        std::vector<int> released;
        int notes[3];             // of voices 0..2
        bool gates[3];
    };
    const BurstCase cases[] = {
        // Voice 1, which fell toward 67 from the high hub, now takes 64; 67 takes a new voice.
        {"a note added within 50 ms", 0.02, {64}, {}, {60, 64, 67}, {true, true, true}},
        {"a note let go within 50 ms", 0.02, {}, {67}, {60, 64, 67}, {true, true, false}},
        // Later, the old notes keep their voices and the new one starts on its own voice.
        {"a note added after 100 ms", 0.1, {64}, {}, {60, 67, 64}, {true, true, true}},
    };
    for (const BurstCase& c : cases) {
        PlannerScenario s;
        s.params.move = kMoveEclipse;
        // The add cases start from 60 and 67 and press 64; the release case starts from the full
        // 60 64 67 and lets 67 go.
        const bool adding = !c.pressed.empty();
        if (adding)
            s.press({60, 67});
        else
            s.press({60, 64, 67});
        s.plan();
        // Right after the plan, one sample of the burst has run.
        EXPECT_EQ(s.engine.chord.samplesSinceBurst, 1) << c.name;
        s.runSeconds(c.later);
        for (int note : c.pressed)
            s.press({note});
        for (int note : c.released)
            s.release({note});
        s.plan();
        for (int v = 0; v < 3; ++v) {
            EXPECT_EQ(s.voice(v).note, c.notes[v]) << c.name << ", voice " << v;
            EXPECT_EQ(s.voice(v).gate, c.gates[v]) << c.name << ", voice " << v;
            // Generation 1 on every voice shows that the re-plan reassigned the existing voices
            // and started none afresh; voice 3 stays idle.
            EXPECT_EQ(s.voice(v).generation, 1) << c.name << ", voice " << v;
        }
        EXPECT_FALSE(s.voice(3).active) << c.name;
        // The burst that the first chord began goes on.
        EXPECT_EQ(s.engine.chord.samplesSinceBurst, 1 + std::lround(c.later * PlannerScenario::rate) + 192 + 1)
            << c.name;
    }
}

// All voices ring in release when a new moving chord arrives after the burst has ended, so the
// planner must steal, choosing by level.
TEST(PlannerFreshChord, AMovingChordAfterAPauseStealsTheQuietestReleasedVoices)
{
    PlannerScenario s;
    s.params.move = kMoveFold;
    s.press({48, 50, 52, 53, 55, 57, 59, 60});
    s.plan();
    s.release({48, 50, 52, 53, 55, 57, 59, 60});
    // Planning the note-offs puts every voice into release, while each stays active.
    s.plan();
    // The 0.2 s pause puts the next chord outside the first burst.
    s.runSeconds(0.2);
    s.press({62, 65});
    // Stopping before the planning sample lets the test set the render state of the voices that
    // the planner reads.
    s.runUntilPlan();
    for (int v = 0; v < voiceCount; ++v) {
        s.voice(v).level = v == 5 ? 0.1f : 0.3f; // as if the renderer had left them so
        s.voice(v).envValue = 0.4f;
        s.voice(v).fadeValue = v == 5 ? 0.2f : 1.0f;
    }
    s.planNow();

    // All eight still ring: the quietest (voice 5), then the lowest index among equals.
    const struct { int voice; int note; float fadeStart; } stolen[] = {{5, 62, 0.2f}, {0, 65, 0.3f}};
    for (const auto& c : stolen) {
        const Voice& voice = s.voice(c.voice);
        EXPECT_EQ(voice.note, c.note) << c.voice;
        EXPECT_TRUE(voice.gate) << c.voice;
        // Generation 2 marks a second start on a voice that already sounded once.
        EXPECT_EQ(voice.generation, 2) << c.voice;
        EXPECT_EQ(voice.envValue, 0.4f) << "a stolen voice keeps its envelope";
        EXPECT_EQ(voice.fadeProgress, 0.0f) << c.voice;
        // Voice 5's fade start is its fade value of 0.2, while voice 0's is 0.3.
        EXPECT_EQ(voice.fadeStart, c.fadeStart) << c.voice;
        EXPECT_TRUE(voice.moving) << c.voice;
    }
    // A chord after the pause restarts the burst count.
    EXPECT_EQ(s.engine.chord.samplesSinceBurst, 1) << "a new burst began";
}

// When every note is released, each voice goes into its release stage; under Fold the voices of a
// chord with several notes glide together.
TEST(PlannerRelease, LettingGoOfEveryNoteReleasesAndFoldGathersTheVoices)
{
    struct ReleaseCase {
        const char* name;
        int32_t move;
        std::vector<int> notes;
        // A negative target means no glide is expected, only the note itself.
        float target; // of every released voice
    };
    const ReleaseCase cases[] = {
        {"Fold, four voices: toward their mean pitch", kMoveFold, {60, 64, 67, 71}, 65.5f},
        {"Normal: each stays on its note", kMoveNormal, {60, 64, 67, 71}, -1.0f},
        {"Fold, a single voice stays", kMoveFold, {60}, -1.0f},
    };
    for (const ReleaseCase& c : cases) {
        PlannerScenario s;
        for (int note : c.notes)
            s.press({note});
        s.plan();
        s.runSeconds(0.1);
        // The move is changed only after the chord has planned, so the chord came in as a jump and
        // only the release sees Fold.
        s.params.move = c.move; // the chord itself jumped in
        for (int note : c.notes)
            s.release({note});
        s.plan();
        const uint64_t releasedAt = s.engine.sampleClock - 1;
        for (int v = 0; v < static_cast<int>(c.notes.size()); ++v) {
            const Voice& voice = s.voice(v);
            const float note = static_cast<float>(c.notes[static_cast<size_t>(v)]);
            EXPECT_FALSE(voice.gate) << c.name;
            EXPECT_TRUE(voice.active) << c.name << ": the envelope still releases";
            EXPECT_EQ(voice.envStage, envRelease) << c.name;
            EXPECT_EQ(voice.releaseStamp, releasedAt) << c.name;
            if (c.target < 0.0f) {
                EXPECT_EQ(voice.glide.targetPitch, note) << c.name;
                EXPECT_EQ(voice.glide.duration, 0.0) << c.name;
            } else {
                EXPECT_EQ(voice.glide.startPitch, note) << c.name;
                EXPECT_EQ(voice.glide.targetPitch, c.target) << c.name;
                EXPECT_EQ(voice.glide.duration, 0.9) << c.name;
            }
        }
        // Releasing every note also leaves mergeArmed cleared.
        EXPECT_FALSE(s.engine.chord.mergeArmed) << c.name;
    }
}

} // namespace
