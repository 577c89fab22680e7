// The chord planner's building blocks: which notes a chord keeps, the excursion limit, the
// velocity gain, the voice a note picks and the random start state of a voice.
#include "engine/planner/planner_chord.h"
#include "dsp/engine/planner/planner_scenario.h"
#include "engine/planner/planner_voices.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace zembrik::dsp;
using zembrik::test::PlannerScenario;

namespace {

// Copies the notes selectNotes keeps, up to their count, into a vector that compares directly
// against a case's expected list.
std::vector<int32_t> selected(const zembrik::dsp::Engine& engine)
{
    const ChordNotes chord = selectNotes(engine.chord);
    return {chord.notes, chord.notes + chord.count};
}

// With sustain down, a note-off keeps the note only through the pedal; held notes come before
// sustained ones, then newer before older, then lower before higher when stamps tie.
TEST(PlannerNoteSelection, OverEightNotesKeepsHeldThenNewerThenLower)
{
    struct SelectionCase {
        const char* name;
        // Each case's last two entries show the tiers: with eight held, 90 and 91 are dropped
        // although newest; with seven held, one slot remains and goes to 91, the newer sustained
        // note.
        std::vector<int> pressedInOrder; // one note-on per internal sample
        std::vector<int> sustainedOnly;  // released while the pedal is down
        bool sameStamp;                  // all note-ons at the same sample clock
        std::vector<int32_t> kept;
    };
    const SelectionCase cases[] = {
        {"eight or fewer: all of them, ascending", {67, 60, 64}, {}, false, {60, 64, 67}},
        {"ten held: the eight newest", {50, 51, 52, 53, 54, 55, 56, 57, 58, 59}, {}, false,
         {52, 53, 54, 55, 56, 57, 58, 59}},
        {"ten held, newest pressed lowest", {59, 58, 57, 56, 55, 54, 53, 52, 51, 50}, {}, false,
         {50, 51, 52, 53, 54, 55, 56, 57}},
        {"ten held at once: the eight lowest", {59, 58, 57, 56, 55, 54, 53, 52, 51, 50}, {}, true,
         {50, 51, 52, 53, 54, 55, 56, 57}},
        {"two only sustained, although newest: the eight held", {40, 41, 42, 43, 44, 45, 46, 47, 90, 91},
         {90, 91}, false, {40, 41, 42, 43, 44, 45, 46, 47}},
        {"sustained notes fill up to eight", {40, 41, 42, 43, 44, 45, 46, 90, 91}, {90, 91}, false,
         {40, 41, 42, 43, 44, 45, 46, 91}},
    };
    for (const SelectionCase& c : cases) {
        PlannerScenario s;
        engine_set_sustain(s.handle(), true);
        for (int note : c.pressedInOrder) {
            engine_note_on(s.handle(), note, 0.8f);
            // Raising the clock gives each note-on its own stamp; leaving it alone gives all of
            // them one stamp, so that pitch alone breaks the tie.
            if (!c.sameStamp)
                ++s.engine.sampleClock;
        }
        for (int note : c.sustainedOnly)
            engine_note_off(s.handle(), note);
        // Selection is read straight from the chord state, with no samples rendered.
        EXPECT_EQ(selected(s.engine), c.kept) << c.name;
    }
}

// Ten presses 10 samples apart fall in one window; of 60 to 69 the eight newest, 62 to 69, sound
// on voices 0 to 7 in ascending order.
TEST(PlannerNoteSelection, AChordOfTenHeldNotesSoundsTheEightNewest)
{
    PlannerScenario s;
    for (int note = 60; note < 70; ++note) {
        s.press({note});
        s.runSamples(10); // inside the chord window: one chord
    }
    s.plan();
    for (int v = 0; v < voiceCount; ++v) {
        EXPECT_EQ(s.voice(v).note, 62 + v) << v;
        EXPECT_TRUE(s.voice(v).gate) << v;
    }
}

// Limits as the table fixes them: 48, 2 and 1.6 give 47, 1 and 0.6, while both 1.5 and 0.5 give
// 0.4; zero, negative and NaN ranges give 0.
TEST(PlannerDerivedValues, ExcursionLimitFollowsTheHostedBendRange)
{
    const struct { float bendLimit; float limit; } cases[] = {
        {48.0f, 47.0f}, {2.0f, 1.0f}, {1.6f, 0.6f}, {1.5f, 0.4f}, {0.5f, 0.4f}, {0.0f, 0.0f},
        {-3.0f, 0.0f}, {std::numeric_limits<float>::quiet_NaN(), 0.0f},
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(excursionLimitFor(c.bendLimit), c.limit) << c.bendLimit;
    // The start is pulled to within the limit of the note on either side: 30 toward 60 stops at
    // 59, and 90 stops at 60.4.
    EXPECT_EQ(limitExcursion(30.0f, 60.0f, 1.0f), 59.0f);
    EXPECT_EQ(limitExcursion(90.0f, 60.0f, 0.4f), 60.4f);
    // A limit of 0 returns the start unchanged, so 0 means no clamp.
    EXPECT_EQ(limitExcursion(30.0f, 60.0f, 0.0f), 30.0f);
}

// The curve is (velocity × 1.27)^0.85, so 100/127 × 1.27 = 1 gives gain 1; the amount blends
// linearly from 1 toward the curve, and amount 0 gives 1 at any velocity.
TEST(PlannerDerivedValues, VelocityGainIsOneAtTheDefaultVelocity)
{
    EXPECT_FLOAT_EQ(velocityGain(100.0f / 127.0f, 1.0f), 1.0f);
    EXPECT_FLOAT_EQ(velocityGain(1.0f, 1.0f), std::pow(1.27f, 0.85f));
    EXPECT_FLOAT_EQ(velocityGain(0.0f, 1.0f), 0.0f);
    EXPECT_FLOAT_EQ(velocityGain(0.0f, 0.0f), 1.0f);
    EXPECT_FLOAT_EQ(velocityGain(0.4f, 0.5f), 1.0f + (std::pow(0.4f * 1.27f, 0.85f) - 1.0f) * 0.5f);
}

// pickVoice takes the first idle voice; otherwise the quietest released voice, the lower index on
// ties; only when every voice is held does it take the quietest of all.
TEST(PlannerPickVoice, IdleFirstThenQuietestReleasedThenQuietestOfAll)
{
    struct VoiceState {
        bool active;
        bool gate;
        float level;
    };
    struct PickCase {
        const char* name;
        std::vector<VoiceState> voices; // voices 0.., the rest idle
        int picked;
    };
    // A held voice at level 0.1, used to fill the slots a case does not single out.
    const VoiceState held{true, true, 0.1f};
    const PickCase cases[] = {
        {"all idle", {}, 0},
        {"first idle voice", {held, held, {false, false, 0.0f}, held}, 2},
        {"all active: quietest released", {held, {true, false, 0.5f}, {true, false, 0.2f}, held, held, held, held, held}, 2},
        {"released ties go to the lower index",
         {held, {true, false, 0.2f}, held, {true, false, 0.2f}, held, held, held, held}, 1},
        {"a released voice wins over a quieter held one",
         {{true, true, 0.0f}, held, {true, false, 0.9f}, held, held, held, held, held}, 2},
        {"all held: quietest of all",
         {held, held, held, held, {true, true, 0.05f}, held, {true, true, 0.05f}, held}, 4},
    };
    for (const PickCase& c : cases) {
        PlannerScenario s;
        for (size_t v = 0; v < c.voices.size(); ++v) {
            s.voice(v).active = c.voices[v].active;
            s.voice(v).gate = c.voices[v].gate;
            s.voice(v).level = c.voices[v].level;
        }
        EXPECT_EQ(pickVoice(s.engine.voices), c.picked) << c.name;
    }
}

// A copy of the engine's generator replays the draws initVoice must make, in this order: two per
// saw phase, one per unison member of each oscillator, two drift phases, then eight discarded.
TEST(PlannerInitVoice, DrawsSawUnisonAndDriftPhasesInOrderThenSkipsEight)
{
    PlannerScenario s;
    s.engine.settings.osc[0].phase = 0.25f;
    s.engine.settings.osc[0].random = 0.5f;
    // A phase of 0.9 plus random 1.0 × u exceeds 1 whenever u > 0.1, and the result must be
    // wrapped back into [0, 1).
    s.engine.settings.osc[1].phase = 0.9f; // wraps past 1
    s.engine.settings.osc[1].random = 1.0f;
    // A non-finite phase must give unison phases of exactly 0.
    s.engine.settings.osc[2].phase = std::numeric_limits<float>::infinity();
    s.engine.settings.osc[2].random = 1.0f;

    Rng expected = s.engine.rng;
    initVoice(s.voice(3), s.engine.rng, s.engine.settings.osc);
    const Voice& voice = s.voice(3);

    for (int k = 0; k < kSawStackSize; ++k) {
        const uint32_t a = next(expected);
        const uint32_t b = next(expected);
        EXPECT_EQ(voice.builtin.sawPhase[k], unitFromDraws(a, b)) << "saw " << k;
    }
    for (int osc = 0; osc < voiceOscillatorCount; ++osc) {
        const double phase = s.engine.settings.osc[osc].phase;
        const double random = s.engine.settings.osc[osc].random;
        // Every one of maxUnison members draws, whatever the oscillator's unison count, so the
        // draw order is fixed.
        for (int m = 0; m < maxUnison; ++m) {
            const double u = unit(expected);
            // The expected phase is the fractional part of phase + random × u; for oscillator 1
            // with u = 0.5, that is 1.4, wrapped to 0.4.
            const double want = std::isfinite(phase) ? phase + random * u - std::floor(phase + random * u) : 0.0;
            EXPECT_EQ(voice.osc[osc].unisonPhase[m], want) << "oscillator " << osc << ", member " << m;
            EXPECT_GE(voice.osc[osc].unisonPhase[m], 0.0);
            EXPECT_LT(voice.osc[osc].unisonPhase[m], 1.0);
        }
    }
    for (int k = 0; k < 2; ++k)
        EXPECT_EQ(voice.driftPhase[k], static_cast<float>(unit(expected))) << "drift " << k;
    for (int k = 0; k < 8; ++k)
        next(expected);
    // The engine's generator must end exactly where the replay ends, which fixes the total number
    // of draws, including the eight skipped ones.
    EXPECT_EQ(s.engine.rng.state, expected.state);
    // The other voices are untouched.
    EXPECT_EQ(s.voice(2).builtin.sawPhase[0], 0.0);
}

} // namespace
