#include "fx/line_read.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <vector>

namespace {

using zembrik::dsp::readInterpolated;
using zembrik::dsp::truncateSaturating;

TEST(LineRead, InterpolatesBetweenNeighboursAndAcrossTheEnd)
{
    const std::vector<float> line = {1.0f, 2.0f, 4.0f, 8.0f};
    EXPECT_EQ(readInterpolated(line, 0.0f), 1.0f);
    EXPECT_EQ(readInterpolated(line, 1.5f), 3.0f);
    EXPECT_EQ(readInterpolated(line, 3.25f), 8.0f + (1.0f - 8.0f) * 0.25f); // wraps to slot 0
}

// A wrapped read position can round up to exactly the line's length; that is slot 0,
// not slot 0 extrapolated by the whole length.
TEST(LineRead, PositionAtTheLineLengthReadsSlotZero)
{
    const std::vector<float> line = {1.0f, 2.0f, 4.0f, 8.0f};
    EXPECT_EQ(readInterpolated(line, 4.0f), 1.0f);

    // The same through the float rounding that produces it in a long line.
    std::vector<float> longLine(196803, 0.0f);
    longLine[0] = 0.5f;
    longLine[1] = -0.5f;
    const float position = -0.003f + static_cast<float>(longLine.size());
    ASSERT_EQ(position, static_cast<float>(longLine.size()));
    EXPECT_EQ(readInterpolated(longLine, position), 0.5f);
}

TEST(LineRead, TruncationSaturatesInsteadOfOverflowing)
{
    EXPECT_EQ(truncateSaturating(2.9f), 2);
    EXPECT_EQ(truncateSaturating(-2.9f), -2);
    EXPECT_EQ(truncateSaturating(std::nanf("")), 0);
    EXPECT_EQ(truncateSaturating(1e20f), INT_MAX);
    EXPECT_EQ(truncateSaturating(-1e20f), INT_MIN);
    EXPECT_EQ(truncateSaturating(INFINITY), INT_MAX);
}

} // namespace
