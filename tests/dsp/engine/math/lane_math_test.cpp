// The four-lane power and sine of the phase warps against the library's float functions,
// over the ranges the warps use.
#include "engine/math/lane_math.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using namespace zembrik::dsp;

// Relative to the result where it matters to a warped phase (from 1e-3 up), absolute below.
TEST(LaneMath, PowerOfUnitBasesStaysWithinAFewUnitsInTheLastPlace)
{
    double worst = 0.0, worstAbsolute = 0.0;
    for (float power : {1.0f, 1.0001f, 1.5f, 2.0f, 2.8284271f, 5.3f, 8.0f})
        for (int i = 0; i < 20000; i += 4) {
            Float4 base;
            for (int m = 0; m < 4; ++m)
                base[m] = static_cast<float>(i + m + 1) / 20000.0f;
            const Float4 got = powUnit(base, power);
            for (int m = 0; m < 4; ++m) {
                const double expected = std::pow(static_cast<double>(base[m]), static_cast<double>(power));
                worstAbsolute = std::max(worstAbsolute, std::fabs(got[m] - expected));
                if (expected > 1e-3)
                    worst = std::max(worst, std::fabs(got[m] - expected) / expected);
            }
        }
    EXPECT_LT(worst, 1e-6); // a few units in the last place
    EXPECT_LT(worstAbsolute, 1e-7);
    const Float4 ends = powUnit(Float4{0.0f, 1.0f, 1e-40f, 0.5f}, 3.0f);
    EXPECT_EQ(ends[0], 0.0f);
    EXPECT_NEAR(ends[1], 1.0f, 1e-7f);
    EXPECT_LT(ends[2], 1e-37f); // a subnormal base
    EXPECT_NEAR(ends[3], 0.125f, 1e-7f);
}

TEST(LaneMath, SineStaysWithinAFewUnitsInTheLastPlaceOfOne)
{
    float worst = 0.0f;
    for (int i = 0; i <= 40000; i += 4) {
        Float4 x;
        for (int m = 0; m < 4; ++m)
            x[m] = -8.0f + 16.0f * static_cast<float>(i + m) / 40000.0f;
        const Float4 got = sinLanes(x);
        for (int m = 0; m < 4; ++m)
            worst = std::max(worst, static_cast<float>(std::fabs(got[m] - std::sin(static_cast<double>(x[m])))));
    }
    EXPECT_LT(worst, 5e-7f);
    EXPECT_EQ(sinLanes(Float4{})[0], 0.0f);
}

} // namespace
