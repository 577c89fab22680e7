/*
 * Tests the glide pitch curves. glideValue maps a record's clock to a pitch: after any start
 * delay, it moves from start to target along a cubic blend set by shape or along an exponential
 * curve. It can first pass through an attack to a mid pitch and a hold there. advanceGlide moves
 * the clock and reports when delay plus duration is reached. setupGlide rebuilds a record for a
 * chord change from a GlideSetup, picking mid pitch, attack, duration and cascade delay by move
 * mode, and it starts from the voice's present pitch.
 */
#include "engine/voice/glide.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace zembrik::dsp;

namespace {

// A record from 60 to 72 over 1 s, its clock put at the given progress.
GlideRecord oneSegmentAt(double progress, float shape, bool exponential = false)
{
    // The clock is set directly, so progress equals clock seconds on this 1 s glide.
    GlideRecord glide = plainGlide(60.0f, 72.0f, 1.0, shape);
    glide.exponential = exponential;
    glide.clock = progress;
    return glide;
}

// Shared chord-change values: four new notes, the voice's note is the second (j = 1),
// the voice currently sits at 55 and goes to 64.
GlideSetup changeSetup()
{
    // The median, centre and top hub reappear below as the mid pitches of the fold, eclipse and
    // sky moves.
    GlideSetup setup;
    setup.baseDuration = 2.0;
    setup.newNoteCount = 4;
    setup.topHub = 90.0f;
    setup.median = 62.0f;
    setup.centre = 63.5f;
    setup.shape = 0.3f;
    setup.cascade = 0.5f;
    return setup;
}

} // namespace

TEST(GlideValue, ShapeBlendsEaseOutSmootherstepAndEaseIn)
{
    // At d = 0.5, ease-out gives 1 − 0.5³ = 0.875, ease-in 0.5³ = 0.125 and smootherstep 0.5.
    // Shapes between these blend linearly, so 0.25 gives (0.875 + 0.5) / 2 = 0.6875 and 0.75 gives
    // (0.5 + 0.125) / 2 = 0.3125.
    const struct { float shape; double d; float value; } cases[] = {
        {0.0f, 0.5, 60.0f + 12.0f * 0.875f},   // ease-out cubic
        {1.0f, 0.5, 60.0f + 12.0f * 0.125f},   // ease-in cubic
        {0.5f, 0.5, 60.0f + 12.0f * 0.5f},     // smootherstep
        {0.25f, 0.5, 60.0f + 12.0f * 0.6875f}, // halfway between ease-out and smootherstep
        {0.75f, 0.5, 60.0f + 12.0f * 0.3125f}, // halfway between smootherstep and ease-in
        {0.0f, 0.0, 60.0f}, {0.5f, 0.0, 60.0f}, {1.0f, 0.0, 60.0f},
        {0.0f, 1.0, 72.0f}, {0.5f, 1.0, 72.0f}, {1.0f, 1.0, 72.0f},
        {0.5f, 3.0, 72.0f},                    // past the end
    };
    for (const auto& c : cases)
        EXPECT_EQ(glideValue(oneSegmentAt(c.d, c.shape)), c.value) << "shape " << c.shape << ", d " << c.d;
}

TEST(GlideValue, ExponentialCurveStartsSlowlyAndEndsExactlyOnTheTarget)
{
    EXPECT_EQ(glideValue(oneSegmentAt(0.0, 0.5f, true)), 60.0f);
    // The expected fraction is (2^(5u) − 1) / 31; at u = 0.5 that is (5.657 − 1) / 31 ≈ 0.150, so
    // only about 15 % is covered halfway.
    EXPECT_NEAR(glideValue(oneSegmentAt(0.5, 0.5f, true)), 60.0f + 12.0f * (std::pow(2.0f, 2.5f) - 1.0f) / 31.0f, 1e-5f);
    EXPECT_NEAR(glideValue(oneSegmentAt(0.5, 0.5f, true)) - 60.0f, 12.0f * 0.150f, 12.0f * 0.0005f);
    EXPECT_EQ(glideValue(oneSegmentAt(1.0, 0.5f, true)), 72.0f);

    GlideRecord odd = plainGlide(61.37f, 48.91f, 0.7, 0.5f);
    odd.exponential = true;
    odd.clock = 0.7;
    // Odd pitches and an odd duration still land exactly on the target at the end, with no
    // rounding left over.
    EXPECT_EQ(glideValue(odd), 48.91f);
}

TEST(GlideValue, JumpsDelaysAndDefaults)
{
    GlideRecord jump = jumpGlide(67.0f);
    jump.clock = 12.0;
    EXPECT_EQ(glideValue(jump), 67.0f);
    EXPECT_EQ(glideValue(GlideRecord{}), 60.0f);  // a fresh voice rests on middle C

    // Duration 0 gives the target whatever the clock and the delay.
    GlideRecord noDuration = plainGlide(50.0f, 70.0f, 0.0, 0.5f);
    noDuration.startDelay = 5.0;
    // The 5 s delay does not hold the pitch back when there is no duration to run, and a NaN
    // duration acts the same.
    EXPECT_EQ(glideValue(noDuration), 70.0f);
    noDuration.duration = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(glideValue(noDuration), 70.0f);

    // Waiting for its cascade turn, the voice stays on its start pitch.
    GlideRecord waiting = plainGlide(50.0f, 70.0f, 1.0, 0.5f);
    waiting.startDelay = 0.5;
    waiting.clock = 0.49;
    // The clock counts from before the delay: at 0.49 s the voice is still waiting.
    EXPECT_EQ(glideValue(waiting), 50.0f);
    waiting.clock = 1.0;
    // At 1.0 the glide is halfway through its 1 s after the 0.5 s delay; smootherstep 0.5 gives
    // 60, midway from 50 to 70.
    EXPECT_EQ(glideValue(waiting), 60.0f);
    waiting.clock = 1.5;
    EXPECT_EQ(glideValue(waiting), 70.0f);
}

TEST(GlideValue, AttackAndHoldParts)
{
    // Start 50, mid 40 over the first 51.6 %, held for 9.7 %, then to 64; 2 s long.
    GlideRecord glide = plainGlide(50.0f, 64.0f, 2.0, 0.0f);
    glide.midPitch = 40.0f;
    glide.attackPart = 0.516f;
    glide.holdPart = 0.097f;
    // The attack runs from 0 to 0.516 and the hold to 0.516 + 0.097 = 0.613, so 0.55 and 0.612
    // still sit on 40; the last part runs from 0.613 to 1.
    const struct { double d; float value; } cases[] = {
        {0.0, 50.0f},
        {0.258, 45.0f},  // half the attack: smootherstep 0.5, whatever the shape
        {0.516, 40.0f},
        {0.55, 40.0f},
        {0.612, 40.0f},
        {1.0, 64.0f},
    };
    for (const auto& c : cases) {
        // The clock is in seconds, so progress d on this 2 s glide needs a clock of d · 2.
        glide.clock = c.d * 2.0;
        EXPECT_EQ(glideValue(glide), c.value) << "d " << c.d;
    }
    // The exponential flag does not touch the attack either.
    glide.exponential = true;
    glide.clock = 0.258 * 2.0;
    EXPECT_EQ(glideValue(glide), 45.0f);
}

TEST(GlideValue, LastSegmentAfterAnAttackUsesTheShapeOrTheExponential)
{
    GlideRecord glide = plainGlide(60.0f, 64.0f, 1.0, 0.0f);
    glide.midPitch = 52.0f;
    glide.attackPart = 0.3f;
    const struct { bool exponential; double d; float value; } cases[] = {
        {false, 0.3, 52.0f},                        // exactly the mid pitch at the end of the attack
        {false, 0.65, 52.0f + 12.0f * 0.875f},      // u = 0.5 on the ease-out cubic
        {false, 1.0, 64.0f},
        {true, 0.3, 52.0f},
        {true, 1.0, 64.0f},
    };
    for (const auto& c : cases) {
        glide.exponential = c.exponential;
        glide.clock = c.d;
        EXPECT_NEAR(glideValue(glide), c.value, 1e-5f) << "exponential " << c.exponential << ", d " << c.d;
    }
}

TEST(AdvanceGlide, ClockRunsUntilDelayPlusDurationThenStops)
{
    GlideRecord glide = plainGlide(50.0f, 70.0f, 1.0, 0.5f);
    glide.startDelay = 0.5;
    // With a 0.5 s delay and a 1 s duration the glide ends at clock 1.5. The sixth step reports it
    // finished, and later steps neither move the clock nor stop reporting it.
    const bool expectedFinished[] = {false, false, false, false, false, true, true, true};
    const double expectedClock[] = {0.25, 0.5, 0.75, 1.0, 1.25, 1.5, 1.5, 1.5};
    for (int step = 0; step < 8; ++step) {
        EXPECT_EQ(advanceGlide(glide, 0.25), expectedFinished[step]) << "step " << step;
        EXPECT_EQ(glide.clock, expectedClock[step]) << "step " << step;
    }
    EXPECT_EQ(glideValue(glide), 70.0f);
    EXPECT_EQ(glideProgress(glide), 1.0);

    GlideRecord jump = jumpGlide(64.0f);
    // A jump has nothing to run, so it is finished at once and its clock stays at 0.
    EXPECT_TRUE(advanceGlide(jump, 0.25));
    EXPECT_EQ(jump.clock, 0.0);
    EXPECT_EQ(glideProgress(jump), 1.0);
}

TEST(SetupGlide, MoveEffectPerMode)
{
    // With limit 0 the mid is the mode's own: sky uses the top hub 90, riser an octave under the
    // target, fold the median 62 and eclipse the centre 63.5. A limit keeps the mid that many
    // semitones from the target on the same side: 90 → 65, 52 → 63 and 62 → 63 with limit 1, and
    // 63.5 → 63.75 with 0.25.
    const struct {
        int32_t mode;
        float limit;
        float target;
        float mid;
        float attack;
        float hold;
        bool exponential;
        double duration;
    } cases[] = {
        {kMoveSky, 0.0f, 64.0f, 90.0f, 0.22f, 0.0f, false, 2.0 * 1.10},
        {kMoveSky, 1.0f, 64.0f, 65.0f, 0.22f, 0.0f, false, 2.0 * 1.10},
        {kMoveRiser, 0.0f, 64.0f, 52.0f, 0.2f, 0.0f, true, 2.0},
        {kMoveRiser, 1.0f, 64.0f, 63.0f, 0.2f, 0.0f, true, 2.0},
        {kMoveRiser, 0.0f, 5.0f, 0.0f, 0.2f, 0.0f, true, 2.0},  // an octave under, but not below note 0
        {kMoveFold, 0.0f, 64.0f, 62.0f, 0.3f, 0.0f, false, 2.0 * (1.0 + 2.0 * 0.03 / 12.0)},
        {kMoveFold, 1.0f, 64.0f, 63.0f, 0.3f, 0.0f, false, 2.0 * (1.0 + 2.0 * 0.03 / 12.0)},
        {kMoveEclipse, 0.0f, 64.0f, 63.5f, 0.516f, 0.097f, false, 2.0 * 1.0075},
        {kMoveEclipse, 0.25f, 64.0f, 63.75f, 0.516f, 0.097f, false, 2.0 * 1.0075},
    };
    for (const auto& c : cases) {
        GlideSetup setup = changeSetup();
        setup.wholeChordMove = true;
        setup.moveMode = c.mode;
        setup.excursionLimit = c.limit;
        GlideRecord glide = jumpGlide(55.0f);
        // A stale clock that setupGlide must reset to 0.
        glide.clock = 3.0;
        setupGlide(glide, setup, c.target, 1);

        SCOPED_TRACE(testing::Message() << "mode " << c.mode << ", limit " << c.limit << ", target " << c.target);
        EXPECT_EQ(glide.clock, 0.0);
        // Whole-chord moves get no cascade delay even with cascade 0.5.
        EXPECT_EQ(glide.startDelay, 0.0);
        EXPECT_EQ(glide.startPitch, 55.0f);
        EXPECT_EQ(glide.midPitch, c.mid);
        EXPECT_EQ(glide.targetPitch, c.target);
        EXPECT_EQ(glide.attackPart, c.attack);
        EXPECT_EQ(glide.holdPart, c.hold);
        EXPECT_EQ(glide.exponential, c.exponential);
        EXPECT_EQ(glide.shape, 0.3f);
        EXPECT_DOUBLE_EQ(glide.duration, c.duration);
    }
}

TEST(SetupGlide, MoveDurationsSpreadOverTheNewNotes)
{
    // Sky shortens by 0.05 per step up from the lowest note; eclipse lengthens the outer two notes
    // by 0.0225 and the inner two by 0.0075.
    const struct { int32_t mode; double factors[4]; } cases[] = {
        {kMoveSky, {1.15, 1.10, 1.05, 1.00}},          // the top note lands first
        {kMoveEclipse, {1.0225, 1.0075, 1.0075, 1.0225}}, // the outer notes take longer
    };
    for (const auto& c : cases) {
        GlideSetup setup = changeSetup();
        setup.baseDuration = 1.0;
        setup.wholeChordMove = true;
        setup.moveMode = c.mode;
        for (int j = 0; j < 4; ++j) {
            GlideRecord glide = jumpGlide(55.0f);
            setupGlide(glide, setup, 64.0f, j);
            EXPECT_DOUBLE_EQ(glide.duration, c.factors[j]) << "mode " << c.mode << ", j " << j;
        }
    }
}

TEST(SetupGlide, OrdinaryGlideAndItsProgressionVariants)
{
    // With a progression playing, fold gathers at the median 62 over half the glide, and riser
    // dips to min(55, 64) − 7 = 48 over 0.3 on the exponential curve; without a progression, or
    // for sky and eclipse, the glide is plain.
    const struct {
        int32_t mode;
        bool progression;
        float limit;
        float mid;
        float attack;
        bool exponential;
    } cases[] = {
        {kMoveNormal, false, 0.0f, 0.0f, 0.0f, false},
        {kMoveFold, false, 0.0f, 0.0f, 0.0f, false},    // without a progression: plain
        {kMoveRiser, false, 0.0f, 0.0f, 0.0f, false},
        {kMoveFold, true, 0.0f, 62.0f, 0.5f, false},    // gathers at the median
        {kMoveFold, true, 1.0f, 62.0f, 0.5f, false},    // the excursion limit is for move effects only
        {kMoveRiser, true, 0.0f, 48.0f, 0.3f, true},    // a fifth under the lower of old and new pitch
        {kMoveSky, true, 0.0f, 0.0f, 0.0f, false},
        {kMoveEclipse, true, 0.0f, 0.0f, 0.0f, false},
    };
    for (const auto& c : cases) {
        GlideSetup setup = changeSetup();
        setup.moveMode = c.mode;
        setup.progressionPlaying = c.progression;
        setup.excursionLimit = c.limit;
        GlideRecord glide = jumpGlide(55.0f);
        glide.clock = 3.0;
        setupGlide(glide, setup, 64.0f, 1);

        SCOPED_TRACE(testing::Message() << "mode " << c.mode << ", progression " << c.progression);
        EXPECT_EQ(glide.clock, 0.0);
        // Outside whole-chord moves the duration stays the base 2 s.
        EXPECT_EQ(glide.duration, 2.0);
        // The delay equals cascade × base duration × j / (count − 1): 0.5 × 2 × 1/3 = 1/3 s for
        // the second of four notes.
        EXPECT_DOUBLE_EQ(glide.startDelay, 0.5 * 2.0 * 1.0 / 3.0);
        EXPECT_EQ(glide.startPitch, 55.0f);
        EXPECT_EQ(glide.midPitch, c.mid);
        EXPECT_EQ(glide.targetPitch, 64.0f);
        EXPECT_EQ(glide.attackPart, c.attack);
        EXPECT_EQ(glide.holdPart, 0.0f);
        EXPECT_EQ(glide.exponential, c.exponential);
        EXPECT_EQ(glide.shape, 0.3f);
    }
}

TEST(SetupGlide, CascadeDelaysTheNewNotesInAscendingOrder)
{
    GlideSetup setup = changeSetup();
    setup.baseDuration = 1.0;
    setup.cascade = 1.0f;
    // With cascade 1 and a 1 s base, the four notes start at j/3 s, one after another by index.
    const double expected[] = {0.0, 1.0 / 3.0, 2.0 / 3.0, 1.0};
    for (int j = 0; j < 4; ++j) {
        GlideRecord glide = jumpGlide(55.0f);
        setupGlide(glide, setup, 64.0f, j);
        EXPECT_DOUBLE_EQ(glide.startDelay, expected[j]) << "j " << j;
    }

    setup.newNoteCount = 1;  // a single new note never waits
    GlideRecord single = jumpGlide(55.0f);
    setupGlide(single, setup, 64.0f, 0);
    EXPECT_EQ(single.startDelay, 0.0);
}

TEST(SetupGlide, StartsFromWhereTheVoiceIsMidGlide)
{
    GlideRecord glide = plainGlide(60.0f, 72.0f, 1.0, 0.5f);
    glide.clock = 0.5;  // halfway on the smootherstep: 66
    setupGlide(glide, changeSetup(), 64.0f, 0);
    // setupGlide reads the current pitch, 60 + 12 · 0.5 = 66, before resetting the clock, so the
    // new glide starts where the voice was and gives that pitch at clock 0.
    EXPECT_EQ(glide.startPitch, 66.0f);
    EXPECT_EQ(glideValue(glide), 66.0f);
    EXPECT_EQ(glide.clock, 0.0);
}
