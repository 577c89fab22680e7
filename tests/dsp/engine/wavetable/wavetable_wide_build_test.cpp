// The wavetable oscillators' AVX2 build, which fuses multiplies and adds, and their baseline
// build give the same samples within float rounding: every warp, odd and full unison counts,
// frame motion (rebuilds and crossfades) and a chord. The AVX-512 warps and reads the AVX2
// build hands its members to take the same steps lane by lane: the same samples to the bit.
#include "support/difference_db.h"
#include "dsp/engine/wavetable/wavetable_osc_fixture.h"

#include "common/wide_build.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace zembrik::dsp;
using zembrik::test::differenceDb;
using zembrik::test::harmonic;
using zembrik::test::kRoundingDifferenceDb;
using zembrik::test::saw;
using zembrik::test::SyntheticTable;
using zembrik::test::WavetablePlayer;

namespace {

struct Render {
    std::vector<float> left, right;
};

Render renderScene(const int (&warps)[3], bool wideAllowed, bool widestAllowed = true)
{
    wideBuildAllowed = wideAllowed;
    widestBuildAllowed = widestAllowed;
    WavetablePlayer player(44100.0, 128, 2);
    const SyntheticTable table{{saw(40), harmonic(3), saw(7)}};
    const int unison[3] = {3, 8, 16};
    for (int k = 0; k < 3; ++k) {
        player.install(k, table);
        OscParams& osc = player.params.osc[k];
        osc.on = 1;
        osc.route = k == 1 ? 1 : 0;
        osc.unison = unison[k];
        osc.detune = 0.3f;
        osc.stereo = 0.7f;
        osc.blend = 0.5f;
        osc.random = 1.0f;
        osc.warp = warps[k];
        osc.warpAmt = 0.6f;
        osc.frame = 0.2f * static_cast<float>(k);
        osc.motion = 0.8f; // the frame moves: rebuilds and crossfades
        osc.speed = 3.0f;
    }
    player.play(45);
    player.play(64);
    player.play(88);
    player.render(40);
    wideBuildAllowed = true;
    widestBuildAllowed = true;
    return {player.left, player.right};
}

const int kWarpSets[3][3] = {{1, 2, 3}, {4, 5, 6}, {0, 1, 5}};

TEST(WavetableWideBuild, GivesTheBaselineSamplesWithinRounding)
{
    wideBuildAllowed = true;
    if (!useWideBuild())
        GTEST_SKIP() << "this CPU runs only the baseline build";
    for (const auto& warps : kWarpSets) {
        const Render wide = renderScene(warps, true);
        const Render baseline = renderScene(warps, false);
        float peak = 0.0f;
        for (float x : wide.left)
            peak = std::max(peak, std::abs(x));
        EXPECT_GT(peak, 0.01f) << "the scene sounds";
        SCOPED_TRACE(testing::Message() << "warps " << warps[0] << warps[1] << warps[2]);
        EXPECT_LT(differenceDb(wide.left, baseline.left), kRoundingDifferenceDb);
        EXPECT_LT(differenceDb(wide.right, baseline.right), kRoundingDifferenceDb);
    }
}

TEST(WavetableWideBuild, Avx512StepsGiveTheSameSamples)
{
    if (!useWideBuild() || !useWidestBuild())
        GTEST_SKIP() << "this CPU has no AVX-512 build to compare";
    for (const auto& warps : kWarpSets) {
        SCOPED_TRACE(testing::Message() << "warps " << warps[0] << warps[1] << warps[2]);
        const Render widest = renderScene(warps, true, true);
        const Render wide = renderScene(warps, true, false);
        EXPECT_TRUE(widest.left == wide.left && widest.right == wide.right);
    }
}

} // namespace
