// The run's noise draws: drawNoiseRun gives, in both builds, noiseFromDraw of as many calls of
// next, to the bit, and leaves the generator where they leave it; noiseFromDraw gives the
// noise formula's channels to the bit.
#include "engine/math/rng_run.h"
#include "engine/saw/saw_stack.h"
#include "common/wide_build.h"
#include "dsp/common/build_paths.h"

#include <gtest/gtest.h>

#include <bit>
#include <vector>

using namespace zembrik::dsp;
using zembrik::test::BuildPath;
using zembrik::test::UncheckedBuilds;

namespace {

// Counts around the thirty-two chains and the eight lanes of a register, in both builds;
// seeds at the ends of the generator's range.
TEST(RngRun, NoiseRunIsTheNoiseOfTheSequenceInBothBuilds)
{
    const uint32_t seeds[] = {kRngEngineSeed, 1, kRngRange, 1u << 30, 987654321};
    const size_t counts[] = {0, 1, 2, 7, 8, 9, 15, 16, 17, 31, 32, 33, 63, 64, 65, 1000, 2051};
    constexpr float unwritten = 2.0f; // outside the noise's range
    UncheckedBuilds unchecked;
    for (bool wide : {false, true}) {
        if (wide && !unchecked.runHere(BuildPath::wide))
            continue;
        const char* build = wide ? "wide" : "baseline";
        for (uint32_t seed : seeds)
            for (size_t count : counts) {
                Rng one{seed};
                Rng run{seed};
                std::vector<float> noise(count + 1, unwritten);
                wideBuildAllowed = wide;
                drawNoiseRun(run, noise.data(), count);
                wideBuildAllowed = true;
                for (size_t i = 0; i < count; ++i)
                    ASSERT_EQ(std::bit_cast<uint32_t>(noise[i]), std::bit_cast<uint32_t>(noiseFromDraw(next(one))))
                        << build << " build, seed " << seed << ", draw " << i << " of " << count;
                EXPECT_EQ(noise[count], unwritten) << "wrote past the end";
                EXPECT_EQ(run.state, one.state) << build << " build, seed " << seed << ", " << count << " draws";
            }
    }
    unchecked.skipIfAny();
}

// Each noise channel is 2 (d - 1) / 2^31 - 1 for its draw d, rounded to float once: over a
// long stretch of the sequence, at the ends of the range, at zero and at draws halfway between
// two floats (ties round to even).
TEST(RngRun, NoiseFromDrawIsTheFormulaToTheBit)
{
    const auto formula = [](uint32_t draw) { return static_cast<float>(2.0 * (draw - 1.0) / 2147483648.0 - 1.0); };
    Rng rng{kRngEngineSeed};
    for (int i = 0; i < 400000; ++i) {
        const uint32_t draw = next(rng);
        ASSERT_EQ(std::bit_cast<uint32_t>(noiseFromDraw(draw)), std::bit_cast<uint32_t>(formula(draw))) << draw;
    }
    constexpr uint32_t zero = (1u << 30) + 1; // the draw that gives 0
    const uint32_t edges[] = {1,
                              2,
                              kRngRange - 1,
                              kRngRange,
                              zero - 1,
                              zero,
                              zero + 1,
                              zero + (1u << 25) + 1,
                              zero + (3u << 25) + 4,
                              zero - (1u << 29) - 16,
                              zero + (1u << 29) + 48};
    for (uint32_t draw : edges)
        EXPECT_EQ(std::bit_cast<uint32_t>(noiseFromDraw(draw)), std::bit_cast<uint32_t>(formula(draw))) << draw;
}

} // namespace
