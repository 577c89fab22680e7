// What a wavetable oscillator works out once per call: the unison layout (positions, detune,
// weights, equal-power pan, normalisation), the transposition ratio, the phase warps and the
// harmonic limit of a rebuild.
#include "engine/wavetable/wavetable_layout.h"
#include "engine/wavetable/wavetable_rebuild.h"
#include "engine/wavetable/wavetable_warp.h"

#include "zembrik_dsp_defaults.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

using namespace zembrik::dsp;

namespace {

// Builds oscillator 1's parameters from the engine defaults with only these six overridden, so
// each case changes nothing else (semi, fine and warp stay at their defaults).
OscParams oscWith(int32_t unison, float pan, float stereo, float blend, float level = 0.7f, float detune = 0.25f)
{
    OscParams osc = defaultEngineParams().osc[0];
    osc.unison = unison;
    osc.pan = pan;
    osc.stereo = stereo;
    osc.blend = blend;
    osc.level = level;
    osc.detune = detune;
    return osc;
}

TEST(WavetableLayout, SingleMemberSitsAtTheCentreWithFullWeight)
{
    for (const float pan : {-1.0f, -0.3f, 0.0f, 0.5f, 1.0f}) {
        const OscillatorCallValues values = oscillatorCallValues(oscWith(1, pan, 0.5f, 0.7f, 0.7f));
        ASSERT_EQ(values.count, 1);
        const UnisonMember& m = values.members[0];
        // The pan angle runs from 0 at pan -1 (all left) through pi/4 at the centre to pi/2 at pan
        // 1 (all right); cos and sin keep left squared plus right squared equal to gain squared.
        const double angle = (pan + 1.0) * std::numbers::pi / 4.0;
        // Level squared times 2.8 gives 0.7 x 0.7 x 2.8 = 1.372. With one member, stereo and blend
        // have no effect on it, so at pan 0 both sides read about 0.970.
        const double gain = 0.7 * 0.7 * 2.8;
        EXPECT_EQ(m.position, 0.0f);
        EXPECT_EQ(m.cents, 0.0f);
        EXPECT_NEAR(m.left, gain * std::cos(angle), 1e-6) << pan;
        EXPECT_NEAR(m.right, gain * std::sin(angle), 1e-6) << pan;
    }
}

TEST(WavetableLayout, MembersSpreadEvenlyWithEqualPowerPanAndNormalisedWeights)
{
    struct LayoutCase {
        int32_t unison;
        float pan, stereo, blend, detune;
    };
    // Counts from 2 to the full 16 members, with blends between 0 and 1; every count is at least
    // 2, so the spread below never divides by zero.
    const LayoutCase cases[] = {
        {2, 0.0f, 1.0f, 1.0f, 0.5f}, {3, 0.2f, 0.5f, 0.7f, 0.25f}, {7, -0.4f, 1.0f, 0.3f, 1.0f},
        {16, 0.0f, 0.5f, 0.0f, 0.1f}, {16, 0.9f, 1.0f, 1.0f, 2.0f},
    };
    for (const LayoutCase& c : cases) {
        const float level = 0.8f;
        const OscillatorCallValues values =
            oscillatorCallValues(oscWith(c.unison, c.pan, c.stereo, c.blend, level, c.detune));
        ASSERT_EQ(values.count, c.unison);
        double weightSquares = 0.0;
        for (int j = 0; j < c.unison; ++j) {
            // Spreads the members evenly over -1..1: with 3 members, j = 0, 1, 2 gives x = -1, 0,
            // 1.
            const double x = 2.0 * j / (c.unison - 1) - 1.0;
            // Weight is 1 at the centre and blend at the edges, linear between. With 3 members and
            // blend 0.7 the weights are 0.7, 1, 0.7, and their squares sum to 1.98.
            weightSquares += std::pow((1.0 - std::fabs(x)) + c.blend * std::fabs(x), 2.0);
        }
        // Dividing by the root of the squared weights makes the members' total power match one
        // member at full weight. In the 3-member case, 1.792 / 1.407 gives a scale of about 1.274.
        const double scale = level * level * 2.8 / std::sqrt(weightSquares);
        double power = 0.0;
        for (int j = 0; j < c.unison; ++j) {
            const UnisonMember& m = values.members[j];
            const double x = 2.0 * j / (c.unison - 1) - 1.0;
            const double weight = (1.0 - std::fabs(x)) + c.blend * std::fabs(x);
            // The clamp keeps outer members inside the field: pan 0.9 with stereo 1 puts the last
            // member at 1.9, so it sits at 1.
            const double pan = std::clamp(c.pan + x * c.stereo, -1.0, 1.0);
            EXPECT_NEAR(m.position, x, 1e-6);
            // Cents grow linearly with position. Detune 0.25 puts the outermost members at -25 and
            // +25 cents.
            EXPECT_NEAR(m.cents, x * c.detune * 100.0, 1e-4);
            // Equal power: the pan moves the member, never its loudness.
            EXPECT_NEAR(std::hypot(m.left, m.right), weight * scale, 1e-5) << c.unison << " member " << j;
            // A member of weight 0 has left and right both 0, and atan2 of that says nothing about
            // its pan, so the angle is checked only for audible members.
            if (weight > 0.0) {
                EXPECT_NEAR(std::atan2(m.right, m.left), (pan + 1.0) * std::numbers::pi / 4.0, 1e-5);
            }
            power += m.left * m.left + m.right * m.right;
        }
        // Together the members carry the power of one full member, however many there are.
        EXPECT_NEAR(power, std::pow(level * level * 2.8, 2.0), 1e-4) << c.unison;
        // Slots from count up to maxUnison must read zero on both sides, so summing every slot
        // adds nothing for unused ones.
        for (int j = c.unison; j < maxUnison; ++j)
            EXPECT_EQ(values.members[j].left + values.members[j].right, 0.0f) << "unused members stay silent";
    }
}

TEST(WavetableLayout, SixteenMembersWithoutBlendSilenceTheOutermost)
{
    // Blend 0 gives the weight 0 at x = -1 and x = 1, so members 0 and 15 are silent. Member 1
    // sits at x = -13/15, and its weight of 2/15 still sounds.
    const OscillatorCallValues values = oscillatorCallValues(oscWith(16, 0.0f, 0.5f, 0.0f));
    for (const int j : {0, 15}) {
        EXPECT_EQ(values.members[j].left, 0.0f);
        EXPECT_EQ(values.members[j].right, 0.0f);
    }
    EXPECT_GT(values.members[1].left, 0.0f);
}

TEST(WavetableLayout, UnisonIsClampedAndBadNumbersCountAsZero)
{
    // A count below 1 is raised to 1 and one above 16 lowered to 16.
    EXPECT_EQ(oscillatorCallValues(oscWith(0, 0, 0, 0)).count, 1);
    EXPECT_EQ(oscillatorCallValues(oscWith(-7, 0, 0, 0)).count, 1);
    EXPECT_EQ(oscillatorCallValues(oscWith(99, 0, 0, 0)).count, 16);

    OscParams bad = oscWith(4, std::numeric_limits<float>::infinity(), 0.5f, 0.5f);
    bad.level = std::numeric_limits<float>::quiet_NaN();
    bad.semi = std::numeric_limits<float>::infinity();
    // The parameters pass through finiteOscParams first. The cases expect an infinite semi to give
    // ratio 1 and a NaN level to give silence, while an infinite pan still leaves finite gains.
    const OscillatorCallValues values = oscillatorCallValues(finiteOscParams(bad));
    EXPECT_EQ(values.ratio, 1.0f);
    for (int j = 0; j < values.count; ++j) {
        EXPECT_EQ(values.members[j].left, 0.0f) << "a NaN level is silence";
        EXPECT_TRUE(std::isfinite(values.members[j].right));
    }
}

TEST(WavetableLayout, RatioFollowsSemitonesAndCents)
{
    struct RatioCase {
        float semi, fine;
        double ratio;
    };
    // The ratio is 2 to the power of (semi + fine / 100) / 12. For example, -1 semitone plus 50
    // cents is -0.5 semitones.
    for (const RatioCase c : {RatioCase{0, 0, 1.0}, RatioCase{12, 0, 2.0}, RatioCase{-24, 0, 0.25},
                              RatioCase{7, 0, std::exp2(7.0 / 12.0)}, RatioCase{0, 100, std::exp2(1.0 / 12.0)},
                              RatioCase{-1, 50, std::exp2(-0.5 / 12.0)}}) {
        OscParams osc = oscWith(1, 0, 0, 0);
        osc.semi = c.semi;
        osc.fine = c.fine;
        // The tolerance scales with the ratio, so the quarter ratio at -24 semitones is held as
        // tightly, relative to its size, as the rest.
        EXPECT_NEAR(oscillatorCallValues(osc).ratio, c.ratio, 1e-6 * c.ratio) << c.semi << " " << c.fine;
    }
}

TEST(WavetableWarp, EachModeBendsThePhaseByItsFormula)
{
    struct WarpCase {
        int32_t warp;
        float amount, phase, warped;
    };
    // At amount 0.5 the split point lies at 0.26. The two phases tested are the middles of the
    // halves on either side of it, which must land at 0.25 and 0.75.
    const float t = 0.5f - 0.48f * 0.5f; // pulse width's half-way point at amount 0.5
    // Worked cases: Sync at factor 2 maps 0.6 to 1.2, which wraps to 0.2, while Formant holds it
    // at 1. Quantize at 129.5 steps takes 0.5 x 129.5 = 64.75 down to 64 steps. The last four
    // cases show that an amount too small, an unknown mode or a NaN amount leave the phase
    // unchanged.
    const WarpCase cases[] = {
        {0, 0.7f, 0.3f, 0.3f},                        // Off
        {1, 1.0f / 3.0f, 0.25f, 0.125f},              // Bend, exponent 2
        {1, 1.0f / 3.0f, 0.75f, 0.875f},
        {1, 1.0f / 3.0f, 0.5f, 0.5f},
        {2, 1.0f / 7.0f, 0.3f, 0.6f},                 // Sync, factor 2
        {2, 1.0f / 7.0f, 0.6f, 0.2f},
        {3, 1.0f / 7.0f, 0.3f, 0.6f},                 // Formant, factor 2, held at the cycle's end
        {3, 1.0f / 7.0f, 0.6f, 1.0f},
        {4, 0.5f, t / 2.0f, 0.25f},                   // Pulse Width
        {4, 0.5f, t + (1.0f - t) / 2.0f, 0.75f},
        {5, 1.0f, 0.25f, 0.4f},                       // Squeeze, depth 0.15
        {5, 1.0f, 0.75f, 0.6f},
        {5, 1.0f, 0.999f, 0.99806f},
        {6, 1.0f, 0.49f, 0.0f},                       // Quantize: two steps
        {6, 1.0f, 0.51f, 0.5f},
        {6, 0.5f, 0.5f, 64.0f / 129.5f},              // 129.5 steps
        {2, 0.0004f, 0.3f, 0.3f},                     // too little to warp
        {7, 1.0f, 0.3f, 0.3f},                        // unknown modes act as Off
        {-1, 1.0f, 0.3f, 0.3f},
        {2, std::numeric_limits<float>::quiet_NaN(), 0.3f, 0.3f},
    };
    for (const WarpCase& c : cases)
        EXPECT_NEAR(warpedPhase(phaseWarpOf(c.warp, c.amount), c.phase), c.warped, 2e-5)
            << "warp " << c.warp << " amount " << c.amount << " phase " << c.phase;
}

TEST(WavetableWarp, HarmonicLimitLeavesRoomForDetuneTranspositionAndWarp)
{
    const double ceiling = 24000.0; // half of 48 kHz
    // C4 is about 261.6 Hz.
    const double c4 = 440.0 * std::exp2(-9.0 / 12.0);
    // With detune -0.1875 semitones the spread margin is exactly 1: the limit is ceiling / top.
    const float noSpread = -0.1875f;
    struct LimitCase {
        double frequency;
        float ratio, detune;
        int32_t warp;
        float amount;
        int32_t limit;
    };
    // Each expected limit is the highest power of two not above ceiling / top. 84.6 gives 64, and
    // 24000 / 11999 = 2.0002 gives 2, but 24000 / 12001 = 1.9998 gives 1.
    const LimitCase cases[] = {
        {c4, 1.0f, 0.25f, 0, 0.0f, 64},          // 24000 / (261.6 x 2^(140/1200)) = 84.6
        {c4, 2.0f, 0.25f, 0, 0.0f, 32},          // an octave up halves it
        {c4, 1.0f, 0.25f, 2, 1.0f, 8},           // Sync at full amount: 8 times brighter
        {c4, 1.0f, 0.25f, 6, 1.0f, 64},          // Quantize does not count
        {11999.0, 1.0f, noSpread, 0, 0.0f, 2},   // two harmonics just fit
        {12001.0, 1.0f, noSpread, 0, 0.0f, 1},
        {30000.0, 1.0f, noSpread, 0, 0.0f, 1},   // above the ceiling: still the fundamental
        {5.0, 1.0f, noSpread, 0, 0.0f, 1024},    // the top is at least 20 Hz, the limit at most 1024
    };
    for (const LimitCase& c : cases)
        EXPECT_EQ(harmonicLimit(c.frequency, c.ratio, c.detune, phaseWarpOf(c.warp, c.amount), ceiling), c.limit)
            << c.frequency << " Hz, ratio " << c.ratio << ", warp " << c.warp;

    struct BrighteningCase {
        int32_t warp;
        float amount;
        double factor;
    };
    // The brightening factor is 1 for Off and Quantize. Sync at amount 0.5 gives 4.5, halfway
    // between 1 and its full 8, and an amount of 0.0005 counts as no warp.
    for (const BrighteningCase c : {BrighteningCase{1, 1.0f, 8.0}, BrighteningCase{2, 0.5f, 4.5},
                                    BrighteningCase{3, 1.0f, 8.0}, BrighteningCase{4, 1.0f, 25.0},
                                    BrighteningCase{5, 1.0f, 1.0 + 0.3 * std::numbers::pi},
                                    BrighteningCase{6, 1.0f, 1.0}, BrighteningCase{0, 1.0f, 1.0},
                                    BrighteningCase{1, 0.0005f, 1.0}})
        EXPECT_NEAR(warpBrightening(phaseWarpOf(c.warp, c.amount)), c.factor, 1e-5 * c.factor) << c.warp;
}

} // namespace
