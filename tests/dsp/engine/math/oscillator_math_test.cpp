#include "engine/math/oscillator_math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

using namespace zembrik::dsp;

TEST(SineTable, HoldsOneCycleWithTheFloatOfSinTwoPiAtTheEnd)
{
    const SineTable sine = buildSineTable();
    EXPECT_EQ(sine.samples[0], 0.0f);
    EXPECT_EQ(sine.samples[1024], 1.0f);
    EXPECT_EQ(sine.samples[3072], -1.0f);
    EXPECT_EQ(sine.samples[4096], static_cast<float>(std::sin(2.0 * std::numbers::pi)));
    EXPECT_NE(sine.samples[4096], 0.0f);
}

TEST(OscillatorMath, WrapPhaseKeepsZeroToOne)
{
    const struct { double x, wrapped; } cases[] = {
        {0.25, 0.25}, {3.25, 0.25}, {-0.25, 0.75}, {1.0, 0.0}, {-1e-20, 0.0}, // rounds to 1.0: same as 0
        {std::numeric_limits<double>::quiet_NaN(), 0.0},
        {std::numeric_limits<double>::infinity(), 0.0},
        {-std::numeric_limits<double>::infinity(), 0.0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(wrapPhase(c.x), c.wrapped) << c.x;
}

// The four-point read passes through the table's samples, wraps at both ends, and
// interpolates a sine table to well within float precision.
TEST(OscillatorMath, TableReadsInterpolateAndWrap)
{
    float ramp[2048];
    for (int i = 0; i < 2048; ++i)
        ramp[i] = static_cast<float>(i % 7) - 3.0f;
    for (int i : {0, 1, 1000, 2046, 2047})
        EXPECT_EQ(readWrapped<2048>(ramp, i / 2048.0), ramp[i]) << i;
    // Halfway between the last and the first sample the neighbours come from both ends.
    const float expected = catmullRom(ramp[2046], ramp[2047], ramp[0], ramp[1], 0.5f);
    EXPECT_EQ(readWrapped<2048>(ramp, 2047.5 / 2048.0), expected);

    const SineTable sine = buildSineTable();
    for (double x = -3.0; x < 3.0; x += 0.000731)
        ASSERT_NEAR(readSine(sine, x), std::sin(2.0 * std::numbers::pi * x), 2e-7) << x;
}

TEST(OscillatorMath, CatmullRomIsExactForStraightLines)
{
    for (float t = 0.0f; t <= 1.0f; t += 0.125f)
        EXPECT_FLOAT_EQ(catmullRom(1.0f, 3.0f, 5.0f, 7.0f, t), 3.0f + 2.0f * t);
}

TEST(OscillatorMath, CentFactorIsTheSecondOrderSeries)
{
    EXPECT_EQ(centFactor(0.0), 1.0);
    const double u = 100.0 * 5.77623e-4;
    EXPECT_DOUBLE_EQ(centFactor(100.0), 1.0 + u + u * u / 2.0);
    // Within a few parts per million of the exact factor over a stack's spread.
    for (double cents = -100.0; cents <= 100.0; cents += 5.0)
        EXPECT_NEAR(centFactor(cents), std::exp2(cents / 1200.0), 4e-5) << cents;
}
