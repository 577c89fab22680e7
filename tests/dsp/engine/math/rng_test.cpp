#include "engine/math/rng.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <set>

using namespace zembrik::dsp;

namespace {

constexpr uint64_t kModulus = 2147483647;

uint64_t powMod(uint64_t base, uint64_t exponent)
{
    uint64_t result = 1;
    base %= kModulus;
    while (exponent > 0) {
        if (exponent & 1)
            result = result * base % kModulus;
        base = base * base % kModulus;
        exponent >>= 1;
    }
    return result;
}

// The state whose next value is the given one (the sequence run backwards one step).
uint32_t stateBefore(uint32_t value)
{
    const uint64_t inverse = powMod(48271, kModulus - 2);
    return static_cast<uint32_t>(value * inverse % kModulus);
}

// The independent-bits adaptor of the standard library over the same generator, as an
// outside reference for bits(w): values and the state left behind must both agree.
template <size_t W>
void expectBitsMatchStandardAdaptor()
{
    Rng rng;
    std::minstd_rand reference(kRngEngineSeed);
    std::independent_bits_engine<std::minstd_rand, W, uint32_t> adaptor(reference);
    for (int i = 0; i < 2000; ++i)
        ASSERT_EQ(bits(rng, W), adaptor()) << W << " bits, value " << i;
    std::minstd_rand after = adaptor.base();
    EXPECT_EQ(next(rng), after()) << W << " bits: draws consumed differ";
}

} // namespace

TEST(Rng, SequenceFromTheEngineSeed)
{
    Rng rng;
    EXPECT_EQ(rng.state, 1234u);
    EXPECT_EQ(next(rng), 59566414u);

    std::minstd_rand reference(59566414u);
    for (int i = 0; i < 10000; ++i)
        ASSERT_EQ(next(rng), reference()) << "value " << i + 2;
}

TEST(Rng, BitsMatchTheIndependentBitsConstruction)
{
    expectBitsMatchStandardAdaptor<1>();
    expectBitsMatchStandardAdaptor<3>();
    expectBitsMatchStandardAdaptor<16>();
    expectBitsMatchStandardAdaptor<29>();
    expectBitsMatchStandardAdaptor<30>();  // one draw in two is rejected
    expectBitsMatchStandardAdaptor<31>();  // 15 + 16 bits
    expectBitsMatchStandardAdaptor<32>();  // 16 + 16 bits
}

TEST(Rng, OneBitTakesEveryDrawsLowestBit)
{
    Rng rng;
    Rng plain;
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(bits(rng, 1), (next(plain) - 1) & 1u) << "draw " << i;
    EXPECT_EQ(rng.state, plain.state);
}

TEST(Rng, UniformBelowRedrawsOutOfRangeValues)
{
    const struct { uint32_t count; int bitWidth; } cases[] = {
        {2, 1}, {3, 2}, {5, 3}, {8, 3}, {9, 4}, {1000, 10}, {(1u << 30) + 1, 31}, {4000000000u, 32},
    };
    for (const auto& c : cases) {
        Rng rng;
        Rng reference;
        std::set<uint32_t> seen;
        for (int i = 0; i < 500; ++i) {
            uint32_t expected;
            do {
                expected = bits(reference, c.bitWidth);
            } while (expected >= c.count);
            const uint32_t value = uniformBelow(rng, c.count);
            ASSERT_EQ(value, expected) << "count " << c.count << ", value " << i;
            seen.insert(value);
        }
        if (c.count <= 8) {
            EXPECT_EQ(seen.size(), c.count) << "count " << c.count << ": not every value drawn";
        }
    }
}

TEST(Rng, UniformBelowTwoIsZeroWithoutDrawing)
{
    Rng rng;
    EXPECT_EQ(uniformBelow(rng, 0), 0u);
    EXPECT_EQ(uniformBelow(rng, 1), 0u);
    EXPECT_EQ(rng.state, kRngEngineSeed);
}

TEST(Rng, UnitCombinesTwoDrawsLowDigitFirst)
{
    Rng rng;
    const double a = 59566414.0 - 1.0;
    const double b = std::minstd_rand(59566414u)() - 1.0;
    EXPECT_EQ(unit(rng), (b * 2147483646.0 + a) / (2147483646.0 * 2147483646.0));

    Rng smallest;
    smallest.state = stateBefore(1);  // draws 1, then 48271
    EXPECT_EQ(unit(smallest), 48270.0 * 2147483646.0 / (2147483646.0 * 2147483646.0));
}

TEST(Rng, UnitStaysBelowOneWhenTheQuotientRoundsUp)
{
    // Only the largest second draw with a first draw within about 256 of the top rounds
    // up; such a pair is checked directly, as the two draws of one call cannot be chosen.
    const struct { uint32_t first; uint32_t second; } cases[] = {
        {kRngRange, kRngRange},
        {kRngRange - 200, kRngRange},
    };
    for (const auto& c : cases) {
        const double naive = ((c.second - 1.0) * 2147483646.0 + (c.first - 1.0)) / (2147483646.0 * 2147483646.0);
        ASSERT_EQ(naive, 1.0) << "fixture no longer reaches the rounding case";
        EXPECT_EQ(unitFromDraws(c.first, c.second), std::nextafter(1.0, 0.0)) << "first " << c.first;
    }
    EXPECT_LT(unitFromDraws(kRngRange - 1000, kRngRange), 1.0);

    // The largest value the sequence itself produces: second draw at the top of the range.
    Rng rng;
    rng.state = stateBefore(stateBefore(kRngRange));
    const double top = unit(rng);
    EXPECT_LT(top, 1.0);
    EXPECT_EQ(top, unitFromDraws(stateBefore(kRngRange), kRngRange));
}

TEST(Rng, Fraction31CoversZeroToJustBelowOne)
{
    const struct { uint32_t draw; float expected; } cases[] = {
        {1, 0.0f},
        {(1u << 30) + 1, 0.5f},
        {kRngRange, std::nextafter(1.0f, 0.0f)},  // (2^31 - 3) / 2^31 rounds to 1.0f in single precision
    };
    for (const auto& c : cases) {
        Rng rng;
        rng.state = stateBefore(c.draw);
        EXPECT_EQ(fraction31(rng), c.expected) << "draw " << c.draw;
        EXPECT_EQ(rng.state, c.draw);
    }
}
