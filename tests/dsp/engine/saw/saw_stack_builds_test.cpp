// The saw stack is compiled twice, for baseline x86-64 and for AVX2 (which fuses multiplies and
// adds), and both builds must give the same samples and phases within float rounding; its read
// and rise copies of the tables and its logarithm must hold what the plain tables and the
// library give.
#include "support/difference_db.h"
#include "engine/math/fast_log2.h"
#include "dsp/engine/osc/oscillator_tables.h"
#include "engine/saw/saw_stack.h"
#include "common/wide_build.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace zembrik::dsp;
using zembrik::test::differenceDb;
using zembrik::test::kRoundingDifferenceDb;
using zembrik::test::kRoundingPhaseDistance;
using zembrik::test::phaseDistance;
using zembrik::test::sawTables;
using zembrik::test::sineTable;

namespace {

struct Take {
    std::vector<float> samples; // left, right, left, right, ...
    VoiceOscillatorState state;
    Rng rng;
};

// A glide from 20 Hz to past the ceiling and back, so that the reads pass through every
// level, blended and not, with the phases, walks and inputs the engine would give.
Take renderGlide(int count, float pulse, double rate, uint32_t oversampling)
{
    const SawStackSettings settings = sawStackSettings(count, rate, oversampling);
    Take take;
    for (int j = 0; j < kSawStackSize; ++j) {
        take.state.sawPhase[j] = 0.11 * j + 0.005;
        take.state.walk[j] = 0.3f * j - 1.1f;
    }
    VoiceOscillatorInputs in;
    in.detuneCents = 30.0f;
    in.bloom = 1.3f;
    in.extraSpreadCents = 2.0f;
    in.pulse = pulse;
    in.sub = 0.4f;
    in.noise = 0.05f;
    const int samples = 6000;
    for (int i = 0; i < samples; ++i) {
        const double along = static_cast<double>(i) / samples;
        in.frequencyHz = 20.0 * std::exp2(12.0 * (along < 0.5 ? along : 1.0 - along) * 2.0);
        in.noiseDraw = drawNoise(take.rng);
        const StereoSample s = renderSawStack(take.state, sawTables(), sineTable(), settings, in);
        take.samples.push_back(s.left);
        take.samples.push_back(s.right);
        if (i % 64 == 0)
            advanceSawWalks(take.state, take.rng, -3.0f, 3.0f);
    }
    return take;
}

Take renderGlideWith(bool wide, int count, float pulse, double rate, uint32_t oversampling)
{
    wideBuildAllowed = wide;
    Take take = renderGlide(count, pulse, rate, oversampling);
    wideBuildAllowed = true;
    return take;
}

} // namespace

TEST(SawStackBuilds, WideAndBaselineBuildsAgreeWithinRounding)
{
    if (!useWideBuild())
        GTEST_SKIP() << "this CPU runs the baseline build only";
    const struct { int count; float pulse; double rate; uint32_t oversampling; } cases[] = {
        {9, 0.35f, 96000.0, 2}, {9, 0.0f, 96000.0, 2}, {7, 1.0f, 48000.0, 1},
        {5, 0.6f, 96000.0, 2},  {3, 0.0f, 44100.0, 1}, {1, 0.2f, 96000.0, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        SCOPED_TRACE(c.pulse);
        const Take wide = renderGlideWith(true, c.count, c.pulse, c.rate, c.oversampling);
        const Take baseline = renderGlideWith(false, c.count, c.pulse, c.rate, c.oversampling);
        EXPECT_LT(differenceDb(wide.samples, baseline.samples), kRoundingDifferenceDb);
        for (int j = 0; j < kSawStackSize; ++j)
            EXPECT_LT(phaseDistance(wide.state.sawPhase[j], baseline.state.sawPhase[j]), kRoundingPhaseDistance) << j;
        EXPECT_LT(phaseDistance(wide.state.subPhase, baseline.state.subPhase), kRoundingPhaseDistance);
        EXPECT_EQ(wide.rng.state, baseline.rng.state);
    }
}

// Frequencies a broken modulation can send: the phases of both builds take the slow wrap and
// land in [0, 1), close together, and the samples stay finite and within rounding.
TEST(SawStackBuilds, BrokenFrequenciesWrapAlikeInBothBuilds)
{
    if (!useWideBuild())
        GTEST_SKIP() << "this CPU runs the baseline build only";
    const double frequencies[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                                  -3000.0, 250000.0, 1e300};
    const SawStackSettings settings = sawStackSettings(9, 96000.0, 2);
    for (double frequency : frequencies) {
        SCOPED_TRACE(frequency);
        VoiceOscillatorInputs in;
        in.frequencyHz = frequency;
        in.detuneCents = 20.0f;
        in.pulse = 0.5f;
        VoiceOscillatorState states[2];
        std::vector<float> samples[2];
        for (int build = 0; build < 2; ++build) {
            wideBuildAllowed = build == 0;
            for (int j = 0; j < kSawStackSize; ++j)
                states[build].sawPhase[j] = 0.1 * j;
            for (int i = 0; i < 8; ++i) {
                const StereoSample s = renderSawStack(states[build], sawTables(), sineTable(), settings, in);
                samples[build].push_back(s.left);
                samples[build].push_back(s.right);
            }
        }
        wideBuildAllowed = true;
        for (float x : samples[0])
            ASSERT_TRUE(std::isfinite(x));
        EXPECT_LT(differenceDb(samples[0], samples[1]), kRoundingDifferenceDb);
        for (int j = 0; j < kSawStackSize; ++j) {
            for (const VoiceOscillatorState& state : states) {
                EXPECT_GE(state.sawPhase[j], 0.0) << j;
                EXPECT_LT(state.sawPhase[j], 1.0) << j;
            }
            EXPECT_LT(phaseDistance(states[0].sawPhase[j], states[1].sawPhase[j]), kRoundingPhaseDistance) << j;
        }
    }
}

// The rise copy holds what the next level up adds to each float of the read copy, and
// nothing above the last level.
TEST(SawStackBuilds, ReadCopyHoldsEachSampleBesideItsPartnerHalfACycleOnAndTheRiseToTheNextLevel)
{
    for (int level = 0; level < kSawLevels; ++level) {
        const float* plain = sawTable(sawTables(), level);
        const float* above = sawTable(sawTables(), level + 1);
        const float* pairs = sawReadCycle(sawTables(), level);
        const float* rises = sawRiseCycle(sawTables(), level);
        for (int j = 0; j < kSawReadEntries; ++j) {
            const int n = (j - 1 + kSawCycleLength) % kSawCycleLength;
            const int partner = (n + kSawCycleLength / 2) % kSawCycleLength;
            ASSERT_EQ(pairs[2 * j], plain[n]) << level << " " << j;
            ASSERT_EQ(pairs[2 * j + 1], plain[partner]) << level << " " << j;
            const bool top = level == kSawLevels - 1;
            ASSERT_EQ(rises[2 * j], top ? 0.0f : above[n] - plain[n]) << level << " " << j;
            ASSERT_EQ(rises[2 * j + 1], top ? 0.0f : above[partner] - plain[partner]) << level << " " << j;
        }
    }
}

TEST(FastLog2, MatchesTheLibraryWithin5e10)
{
    // Every step of the table, both ends of a step, powers of two exactly.
    for (double x = 1e-6; x < 1e7; x *= 1.000244)
        ASSERT_NEAR(log2Fast(x), std::log2(x), 5e-10) << x;
    for (int e = -20; e <= 20; ++e)
        EXPECT_EQ(log2Fast(std::ldexp(1.0, e)), static_cast<double>(e));
    EXPECT_NEAR(log2Fast(std::nextafter(2.0, 1.0)), 1.0, 5e-10);
    EXPECT_TRUE(std::isnan(log2Fast(std::numeric_limits<double>::quiet_NaN())));
    EXPECT_EQ(log2Fast(0.0), -std::numeric_limits<double>::infinity());
    EXPECT_EQ(log2Fast(std::numeric_limits<double>::infinity()), std::numeric_limits<double>::infinity());
}
