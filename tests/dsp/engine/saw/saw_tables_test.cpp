/*
 * Checks the band-limited saw tables level by level. It covers the harmonic counts, and spectra
 * that hold exactly those harmonics at 1/n strength with no DC. It checks for a peak of exactly 1,
 * a guard sample and a falling ramp. It also expects identical tables where counts match, a pure
 * sine at the top level, and clamped lookup into one flat sample store.
 */
#include "engine/saw/saw.h"

#include "support/spectrum_probe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

using namespace zembrik::dsp;

namespace {

// Built once: every test reads the same tables.
const SawTables& tables()
{
    // A function-local static is built on the first call only, so the table build runs once for
    // the whole test binary.
    static const SawTables built = buildSawTables();
    return built;
}

// Magnitudes of bins 0..1024 of one cycle, by a plain DFT.
std::vector<double> magnitudes(const float* cycle)
{
    return zembrik::test::dftMagnitudes(std::vector<double>(cycle, cycle + kSawCycleLength));
}

} // namespace

TEST(SawTables, HarmonicCountPerLevel)
{
    // The counts fit 1024 · 2^(−level/4) rounded down, halving every four levels: level 1 gives
    // 861.08 → 861, level 33 gives 3.36 → 3, level 37 gives 1.68 → 1.
    const struct { int level; int harmonics; } cases[] = {
        {0, 1024}, {1, 861}, {2, 724}, {3, 608}, {4, 512}, {8, 256}, {16, 64}, {24, 16},
        {31, 4}, {32, 4}, {33, 3}, {34, 2}, {35, 2}, {36, 2}, {37, 1}, {38, 1}, {39, 1}, {40, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sawHarmonicCount(c.level), c.harmonics) << "level " << c.level;
}

TEST(SawTables, EachLevelHoldsExactlyItsHarmonicsFallingAsOneOverN)
{
    for (int level = 0; level < kSawLevels; ++level) {
        const std::vector<double> bins = magnitudes(sawTable(tables(), level));
        // The 1024th harmonic sits on the Nyquist bin, where a sine is sampled at its zeros.
        const int visible = std::min(sawHarmonicCount(level), kSawCycleLength / 2 - 1);
        const double fundamental = bins[1];
        // An ASSERT ends the whole test, not just this level, so no ratio below divides by a
        // vanished fundamental.
        ASSERT_GT(fundamental, 1.0) << "level " << level;

        int present = 0;
        for (int k = 1; k <= kSawCycleLength / 2; ++k) {
            if (k <= visible) {
                // A ratio of 1 means harmonic k has 1/k of the fundamental's magnitude, with a
                // relative tolerance of 1e-4.
                EXPECT_NEAR(bins[static_cast<size_t>(k)] * k / fundamental, 1.0, 1e-4) << "level " << level << " harmonic " << k;
                ++present;
            } else {
                EXPECT_LT(bins[static_cast<size_t>(k)] / fundamental, 1e-6) << "level " << level << " partial " << k << " above the ceiling";
            }
        }
        EXPECT_LT(bins[0] / fundamental, 1e-6) << "level " << level << " DC";
        EXPECT_EQ(present, visible);
    }
}

TEST(SawTables, PeakIsOneGuardRepeatsTheStartAndTheRampFalls)
{
    for (int level = 0; level < kSawLevels; ++level) {
        const float* t = sawTable(tables(), level);
        float peak = 0.0f;
        for (int j = 0; j < kSawCycleLength; ++j)
            peak = std::max(peak, std::fabs(t[j]));
        // Exact equality: each table is scaled so its largest absolute sample is exactly 1.
        EXPECT_EQ(peak, 1.0f) << "level " << level;
        // Index kSawCycleLength is one past the cycle and must equal sample 0.
        EXPECT_EQ(t[kSawCycleLength], t[0]) << "level " << level;
        // A falling ramp: positive just after the start of the cycle, negative just before its end.
        EXPECT_GT(t[1], 0.0f) << "level " << level;
        EXPECT_LT(t[kSawCycleLength - 1], 0.0f) << "level " << level;
    }
}

TEST(SawTables, LevelsWithEqualHarmonicCountsAreIdentical)
{
    const auto same = [](int a, int b) {
        return std::equal(sawTable(tables(), a), sawTable(tables(), a) + kSawTableStride, sawTable(tables(), b));
    };
    // Levels 31–32 keep 4 harmonics, 34–36 keep 2 and 37–40 keep 1, while the pairs 32/33, 33/34
    // and 36/37 straddle a change in count and must differ.
    EXPECT_TRUE(same(31, 32));
    EXPECT_TRUE(same(34, 35));
    EXPECT_TRUE(same(34, 36));
    for (int level = 38; level <= 40; ++level)
        EXPECT_TRUE(same(37, level)) << "level " << level;
    EXPECT_FALSE(same(32, 33));
    EXPECT_FALSE(same(33, 34));
    EXPECT_FALSE(same(36, 37));
}

TEST(SawTables, TopLevelIsAUnitSine)
{
    const float* t = sawTable(tables(), 40);
    for (int j = 0; j < kSawCycleLength; ++j)
        EXPECT_NEAR(t[j], std::sin(2.0 * std::numbers::pi * j / kSawCycleLength), 1e-7) << "sample " << j;
}

TEST(SawTables, LevelLookupClampsToTheTables)
{
    EXPECT_EQ(tables().samples.size(), size_t(kSawLevels) * kSawTableStride);
    EXPECT_EQ(sawTable(tables(), -3), sawTable(tables(), 0));
    // Level 40 is the last table, so 41 clamps to it as −3 clamps to level 0; level 7 starts seven
    // strides into the flat store.
    EXPECT_EQ(sawTable(tables(), 41), sawTable(tables(), 40));
    EXPECT_EQ(sawTable(tables(), 7), tables().samples.data() + 7 * kSawTableStride);
}
