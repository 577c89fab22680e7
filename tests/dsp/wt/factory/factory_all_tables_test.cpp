// Checks that span the whole factory catalogue: every table generated through the flat
// interface on a few threads at once (generation is a pure function of the name and may run
// on any thread, several calls at once), well formed, normalised where it should be, and
// bit-identical when generated a second time. One test, so that even when every test runs in
// a process of its own each table is generated only for the two generations compared.
#include "wt/factory/factory.h"
#include "dsp/wt/factory/factory_table_cache.h"

#include "zembrik_dsp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

using namespace zembrik::dsp;
using zembrik::test::factoryTable;

namespace {

float peakOf(const std::vector<float>& cycle)
{
    float peak = 0.0f;
    for (float sample : cycle)
        peak = std::max(peak, std::fabs(sample));
    return peak;
}

void expectPeakOfItsKind(std::string_view name, const std::vector<float>& frame, int f)
{
    if (name == "SHAPES") {
        // Crossfades of shapes at peak 1 are kept as they come: at most 1.
        EXPECT_LE(peakOf(frame), 1.0f + 1e-6f) << name << " frame " << f;
        EXPECT_GT(peakOf(frame), 0.5f) << name << " frame " << f;
    } else if (name != "BLEND") { // BLEND's crossfades are checked with its recipe
        EXPECT_EQ(peakOf(frame), 1.0f) << name << " frame " << f;
    }
}

} // namespace

TEST(FactoryAllTables, EveryNameGivesThirtyTwoFiniteCyclesUnderItsNameTwiceTheSame)
{
    const auto catalogue = factory_catalogue();
    std::vector<std::string_view> names;
    for (const FactoryRecipe& entry : catalogue)
        names.push_back(entry.name);
    zembrik::test::generateFactoryTables(names);
    std::vector<FrameList> second(names.size());
    zembrik::test::forEachInParallel(names.size(), [&](std::size_t i) { second[i] = factory_generate(names[i]); });

    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string_view name = names[i];
        const RawWavetable* table = factoryTable(name);
        ASSERT_NE(table, nullptr) << name;
        char text[16] = {};
        EXPECT_EQ(wavetable_name(table, text, sizeof text), name.size()) << name;
        EXPECT_EQ(std::string_view(text), name);
        ASSERT_EQ(wavetable_frame_count(table), kFactoryFrames) << name;
        ASSERT_EQ(second[i].size(), table->frames.size()) << name;
        for (int f = 0; f < kFactoryFrames; ++f) {
            const std::vector<float>& frame = table->frames[static_cast<std::size_t>(f)];
            ASSERT_EQ(frame.size(), static_cast<std::size_t>(kCycleLength)) << name << " frame " << f;
            EXPECT_EQ(wavetable_frame(table, f), frame.data()) << name << " frame " << f;
            EXPECT_TRUE(std::all_of(frame.begin(), frame.end(), [](float s) { return std::isfinite(s); }))
                << name << " frame " << f;
            expectPeakOfItsKind(name, frame, f);
            ASSERT_EQ(second[i][static_cast<std::size_t>(f)].size(), frame.size()) << name << " frame " << f;
            EXPECT_EQ(std::memcmp(second[i][static_cast<std::size_t>(f)].data(), frame.data(), frame.size() * sizeof(float)), 0)
                << name << " frame " << f << " differs in its second generation";
        }
    }
}
