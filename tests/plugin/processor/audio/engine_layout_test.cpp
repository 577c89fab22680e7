// The engine is rendered only when the library reports the sizes of the records this side was
// built with.
#include "plugin/processor/processor_fixture.h"

#include "processor/audio/EngineLayout.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>

namespace {

using namespace zembrik2;
using zembrik2::test::PreparedProcessor;

// engineLayoutMatches takes the four sizes in a fixed order. Each false case differs from the
// matching row by one size four bytes off, two sizes swapped, or all zeros, so a match needs every
// size in its own place.
TEST(EngineLayout, OnlyTheSizesThisSideWasBuiltWithMatch)
{
    struct Case {
        const char* what;
        uint32_t reported[4];
        bool matches;
    };
    const Case cases[] = {
        {"this side's sizes", {512, 76, 160, 364}, true},
        {"larger settings", {516, 76, 160, 364}, false},
        {"smaller oscillator settings", {512, 72, 160, 364}, false},
        {"larger voice records", {512, 76, 164, 364}, false},
        {"smaller meters", {512, 76, 160, 360}, false},
        {"settings and oscillator settings swapped", {76, 512, 160, 364}, false},
        {"nothing reported", {0, 0, 0, 0}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(engineLayoutMatches(c.reported), c.matches) << c.what;

    // The array starts zeroed, so if engine_layout_info wrote nothing the check would meet the
    // all-zero row and fail.
    uint32_t linked[4] = {};
    engine_layout_info(linked);
    EXPECT_TRUE(engineLayoutMatches(linked)) << "the library this program is linked with";
}

using EngineRender = PreparedProcessor;

// Only engineLayoutOk changes between the two halves, so that flag alone decides whether the same
// pad chord sounds.
TEST_F(EngineRender, AnEngineOfAnotherLayoutIsNeverRendered)
{
    ASSERT_TRUE(processor.engineLayoutOk);
    processor.engineLayoutOk = false;
    processor.link.padRequest = 2;
    EXPECT_EQ(play(8), 0.0f);
    // atomic_ref loads the plain uint32_t counter atomically; a count of zero means no voice
    // records reached the readouts while the layout was off.
    EXPECT_EQ(std::atomic_ref<uint32_t>(processor.readouts.uiRingCount).load(), 0u) << "nor are voice records written";

    processor.engineLayoutOk = true;
    EXPECT_GT(play(8), 0.01f) << "the same chord sounds from an engine that matches";
}

} // namespace
