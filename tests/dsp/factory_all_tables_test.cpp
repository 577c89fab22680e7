// Checks that span the whole factory catalogue. Each table is generated once, through the flat
// interface, on a few threads at once: generation is a pure function of the name and may run
// on any thread, several calls at once.
#include "factory.h"

#include "zembrik_dsp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

using namespace zembrik::dsp;

namespace {

struct FlatTableDeleter {
    void operator()(RawWavetable* table) const { wavetable_free(table); }
};
using FlatTable = std::unique_ptr<RawWavetable, FlatTableDeleter>;

// Crossfades of cycles that are normalised before they are mixed; their frames are left as
// they come out.
bool normalisedPerFrame(std::string_view name) { return name != "SHAPES" && name != "BLEND"; }

// Every catalogue table, in the catalogue's order, null where the recipe gives none.
std::vector<FlatTable> generateCatalogue()
{
    const auto catalogue = factory_catalogue();
    std::vector<FlatTable> tables(catalogue.size());
    std::atomic<std::size_t> next{0};
    auto worker = [&] {
        for (std::size_t i = next++; i < catalogue.size(); i = next++)
            tables[i].reset(wavetable_factory(std::string(catalogue[i].name).c_str()));
    };
    const unsigned threadCount = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
    std::vector<std::jthread> threads;
    for (unsigned i = 0; i < threadCount; ++i)
        threads.emplace_back(worker);
    threads.clear();  // joins
    return tables;
}

} // namespace

TEST(FactoryAllTables, EveryNameGivesThirtyTwoFiniteCyclesUnderItsName)
{
    const auto catalogue = factory_catalogue();
    const std::vector<FlatTable> tables = generateCatalogue();

    for (std::size_t i = 0; i < catalogue.size(); ++i) {
        const std::string_view name = catalogue[i].name;
        const RawWavetable* table = tables[i].get();
        ASSERT_NE(table, nullptr) << name;
        char text[16] = {};
        EXPECT_EQ(wavetable_name(table, text, sizeof text), name.size()) << name;
        EXPECT_EQ(std::string_view(text), name);
        ASSERT_EQ(wavetable_frame_count(table), kFactoryFrames) << name;
        for (int f = 0; f < kFactoryFrames; ++f) {
            const std::vector<float>& frame = table->frames[f];
            ASSERT_EQ(frame.size(), static_cast<std::size_t>(kCycleLength)) << name << " frame " << f;
            EXPECT_EQ(wavetable_frame(table, f), frame.data()) << name << " frame " << f;
            EXPECT_TRUE(std::all_of(frame.begin(), frame.end(), [](float s) { return std::isfinite(s); }))
                << name << " frame " << f;
            if (normalisedPerFrame(name)) {
                float peak = 0.0f;
                for (float sample : frame)
                    peak = std::max(peak, std::fabs(sample));
                EXPECT_EQ(peak, 1.0f) << name << " frame " << f;
            }
        }
    }
}
