// Eight float lanes in the two forms the voices' two builds use (see wide_build.h): one
// Float8, an AVX register, in the wide build; a pair of Float4 in the baseline one, where a
// Float8 would be taken apart through memory at every shuffle. Both forms do the same
// arithmetic lane by lane; only the moves between lanes differ. The saw stacks and the subs
// also work on groups of voices in them, and, in an AVX-512 build, in the sixteen lanes of
// WidestLanes.
#pragma once

#include "engine/math/lane_math.h"
#include "engine/math/oscillator_math.h"

#include <cstdint>
#include <cstring>

namespace zembrik::dsp {

struct Float4x2 {
    Float4 low;  // lanes 0..3
    Float4 high; // lanes 4..7
};

[[gnu::always_inline]] inline Float4x2 operator+(Float4x2 a, Float4x2 b)
{
    return {a.low + b.low, a.high + b.high};
}

[[gnu::always_inline]] inline Float4x2 operator-(Float4x2 a, Float4x2 b)
{
    return {a.low - b.low, a.high - b.high};
}

[[gnu::always_inline]] inline Float4x2 operator*(Float4x2 a, Float4x2 b)
{
    return {a.low * b.low, a.high * b.high};
}

[[gnu::always_inline]] inline Float4x2 operator+(float a, Float4x2 b)
{
    return {a + b.low, a + b.high};
}

[[gnu::always_inline]] inline Float4x2 operator-(float a, Float4x2 b)
{
    return {a - b.low, a - b.high};
}

[[gnu::always_inline]] inline Float4x2 operator-(Float4x2 a, float b)
{
    return {a.low - b, a.high - b};
}

[[gnu::always_inline]] inline Float4x2 operator*(float a, Float4x2 b)
{
    return {a * b.low, a * b.high};
}

struct Double2x2 {
    Double2 low;  // lanes 0..1
    Double2 high; // lanes 2..3
};

[[gnu::always_inline]] inline Double2x2 operator+(Double2x2 a, Double2x2 b)
{
    return {a.low + b.low, a.high + b.high};
}

[[gnu::always_inline]] inline Double2x2 operator-(Double2x2 a, Double2x2 b)
{
    return {a.low - b.low, a.high - b.high};
}

[[gnu::always_inline]] inline Double2x2 operator*(Double2x2 a, Double2x2 b)
{
    return {a.low * b.low, a.high * b.high};
}

[[gnu::always_inline]] inline Double2x2 operator+(double a, Double2x2 b)
{
    return {a + b.low, a + b.high};
}

[[gnu::always_inline]] inline Double2x2 operator*(Double2x2 a, double b)
{
    return {a.low * b, a.high * b};
}

[[gnu::always_inline]] inline Double2x2 operator*(double a, Double2x2 b)
{
    return {a * b.low, a * b.high};
}

[[gnu::always_inline]] inline Double2x2 operator/(Double2x2 a, double b)
{
    return {a.low / b, a.high / b};
}

// The even and the odd lanes of eight floats held as two halves.
[[gnu::always_inline]] inline Float4 evensOf(Float4 low, Float4 high)
{
    return __builtin_shufflevector(low, high, 0, 2, 4, 6);
}

[[gnu::always_inline]] inline Float4 oddsOf(Float4 low, Float4 high)
{
    return __builtin_shufflevector(low, high, 1, 3, 5, 7);
}

// Four lanes summed as (0 + 2) + (1 + 3).
[[gnu::always_inline]] inline float sumLanes(Float4 x)
{
    const Float4 pairs = x + __builtin_shufflevector(x, x, 2, 3, 2, 3);
    return pairs[0] + pairs[1];
}

// *p in every lane. For a 256- or 512-bit vector one load on x86, where GCC may otherwise
// build the vector lane by lane inside the voices' large functions.
template <typename Floats>
[[gnu::always_inline]] inline Floats sameInEveryLane(const float* p)
{
    Floats x;
    if constexpr (sizeof x == sizeof(Float4)) {
        x = Floats{*p, *p, *p, *p};
    } else {
#if defined(__x86_64__) && defined(__GNUC__)
        asm("vbroadcastss %1, %0" : "=v"(x) : "m"(*p));
#else
        for (size_t m = 0; m < sizeof x / sizeof(float); ++m)
            x[m] = *p;
#endif
    }
    return x;
}

// Both lanes of a comparison's result true: one sign-bit mask on x86.
[[gnu::always_inline]] inline bool allTrue(Int64x2 mask)
{
#if defined(__x86_64__) || defined(__i386__)
    return __builtin_ia32_movmskpd(reinterpret_cast<Double2>(mask)) == 0x3;
#else
    return mask[0] != 0 && mask[1] != 0;
#endif
}

// The lane moves, for Floats = Float8 (the wide build) and Floats = Float4x2 (the baseline).
// evens and odds take the even and the odd lanes of each half of x and y:
// evens = [x0 x2 y0 y2 | x4 x6 y4 y6], odds = [x1 x3 y1 y3 | x5 x7 y5 y7]. lows and highs put
// halves side by side: lows = [a0..a3 | b0..b3], highs = [a4..a7 | b4..b7]. evensOf and
// oddsOf take the even and the odd lanes of one Floats: [x0 x2 x4 x6] and [x1 x3 x5 x7].
// below gives the lanes m with k < bound[m], select picks a's lanes where the mask holds and
// b's elsewhere, and sum adds the eight lanes in one order for both: x(m) + x(m + 4) first,
// then those four as (0 + 2) + (1 + 3).
// The saw stacks (saw_stack_reads.h) and the subs (sub_chunk.h) in groups of four voices,
// for the lanes of the baseline and wide builds: a row of Floats holds one voice's read, and
// the rows of the interpolation and its weights hold the group's voices in each half.
template <typename Lanes>
struct FourVoiceGroups {
    static constexpr int kGroup = 4;
    static constexpr int kSawsAtOnce = 3; // saws whose phases move side by side
    using GroupFloats = Float4;
    using GroupInts = Int4;

    [[gnu::always_inline]] static auto row(const float* reads, const float* rises, const int32_t* at,
                                           const float* blend, int m)
    {
        return Lanes::load(reads + at[m]) + blend[m] * Lanes::load(rises + at[m]);
    }
    [[gnu::always_inline]] static auto halves(Float4 low, Float4 high) { return Lanes::join(low, high); }
    [[gnu::always_inline]] static auto twice(const float* p) { return Lanes::join(load4(p), load4(p)); }
    template <typename Floats>
    [[gnu::always_inline]] static Float4 sumHalves(const Floats& x)
    {
        return Lanes::low(x) + Lanes::high(x);
    }
    [[gnu::always_inline]] static auto groupDoubles(const double* p) { return Lanes::load(p); }
    // x >= 0 as its whole part and the float of what is left.
    template <typename Doubles>
    [[gnu::always_inline]] static void split(const Doubles& x, Int4& whole, Float4& fraction)
    {
        whole = Lanes::truncate(x);
        fraction = Lanes::toFloats(x - Lanes::toDoubles(whole));
    }
    // The same for x with no lane -0: these builds have one way for both.
    template <typename Doubles>
    [[gnu::always_inline]] static void splitSignClear(const Doubles& x, Int4& whole, Float4& fraction)
    {
        split(x, whole, fraction);
    }
};

struct WideLanes : FourVoiceGroups<WideLanes> {
    using Floats = Float8;
    using Doubles = Double4;

    [[gnu::always_inline]] static Floats load(const float* p)
    {
        Floats v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
    [[gnu::always_inline]] static Floats join(Float4 low, Float4 high)
    {
        return __builtin_shufflevector(low, high, 0, 1, 2, 3, 4, 5, 6, 7);
    }
    [[gnu::always_inline]] static Floats same(const float* p) { return sameInEveryLane<Floats>(p); }
    [[gnu::always_inline]] static Float4 low(const Floats& x) { return __builtin_shufflevector(x, x, 0, 1, 2, 3); }
    [[gnu::always_inline]] static Float4 high(const Floats& x) { return __builtin_shufflevector(x, x, 4, 5, 6, 7); }
    [[gnu::always_inline]] static Floats evens(const Floats& x, const Floats& y)
    {
        return __builtin_shufflevector(x, y, 0, 2, 8, 10, 4, 6, 12, 14);
    }
    [[gnu::always_inline]] static Floats odds(const Floats& x, const Floats& y)
    {
        return __builtin_shufflevector(x, y, 1, 3, 9, 11, 5, 7, 13, 15);
    }
    [[gnu::always_inline]] static Floats lows(const Floats& a, const Floats& b)
    {
        return __builtin_shufflevector(a, b, 0, 1, 2, 3, 8, 9, 10, 11);
    }
    [[gnu::always_inline]] static Float4 evensOf(const Floats& x) { return dsp::evensOf(low(x), high(x)); }
    [[gnu::always_inline]] static Float4 oddsOf(const Floats& x) { return dsp::oddsOf(low(x), high(x)); }
    [[gnu::always_inline]] static Floats highs(const Floats& a, const Floats& b)
    {
        return __builtin_shufflevector(a, b, 4, 5, 6, 7, 12, 13, 14, 15);
    }
    [[gnu::always_inline]] static void store(float* p, const Floats& v) { std::memcpy(p, &v, sizeof v); }
    using Mask = Int8;
    [[gnu::always_inline]] static Mask below(int32_t k, const int32_t* bound)
    {
        Int8 b;
        std::memcpy(&b, bound, sizeof b);
        return b > k;
    }
    [[gnu::always_inline]] static Floats select(const Mask& m, const Floats& a, const Floats& b) { return m ? a : b; }
    [[gnu::always_inline]] static float sum(const Floats& x) { return dsp::sumLanes(low(x) + high(x)); }

    [[gnu::always_inline]] static Doubles load(const double* p)
    {
        Doubles v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
    [[gnu::always_inline]] static void store(double* p, const Doubles& v) { std::memcpy(p, &v, sizeof v); }
    [[gnu::always_inline]] static Doubles doubles(double a, double b, double c, double d)
    {
        return Doubles{a, b, c, d};
    }
    [[gnu::always_inline]] static double lane(const Doubles& x, int m) { return x[m]; }
    [[gnu::always_inline]] static Doubles toDoubles(Float4 x) { return __builtin_convertvector(x, Doubles); }
    // One instruction on x86, for the phases' whole parts: GCC makes this widening conversion, in
    // a function built for AVX2 by its attribute, from two 128-bit halves and an insert.
    [[gnu::always_inline]] static Doubles toDoubles(Int4 x)
    {
#if defined(__x86_64__) && defined(__GNUC__)
        Doubles y;
        asm("vcvtdq2pd %1, %0" : "=x"(y) : "x"(x));
        return y;
#else
        return __builtin_convertvector(x, Doubles);
#endif
    }
    [[gnu::always_inline]] static Float4 toFloats(const Doubles& x) { return __builtin_convertvector(x, Float4); }
    [[gnu::always_inline]] static Int4 truncate(const Doubles& x) { return __builtin_convertvector(x, Int4); }
    // Every lane in [0, 2); each lane above 1 less 1.
    [[gnu::always_inline]] static bool allBelowTwo(const Doubles& x)
    {
        const auto inside = (x >= 0.0) & (x < 2.0);
        return allTrue(__builtin_shufflevector(inside, inside, 0, 1) & __builtin_shufflevector(inside, inside, 2, 3));
    }
    [[gnu::always_inline]] static Doubles wrapOnce(const Doubles& x) { return x < 1.0 ? x : x - 1.0; }

    [[gnu::always_inline]] static Doubles sameDoubles(double x) { return Doubles{} + x; }
    // a's lanes where x is above the bound, b's elsewhere (NaN is not above it).
    [[gnu::always_inline]] static Doubles selectAbove(Float4 x, float bound, const Doubles& a, const Doubles& b)
    {
        return toDoubles(x) > bound ? a : b;
    }
};

struct BaselineLanes : FourVoiceGroups<BaselineLanes> {
    using Floats = Float4x2;
    using Doubles = Double2x2;

    [[gnu::always_inline]] static Floats load(const float* p) { return {load4(p), load4(p + 4)}; }
    [[gnu::always_inline]] static Floats join(Float4 low, Float4 high) { return {low, high}; }
    [[gnu::always_inline]] static Floats same(const float* p)
    {
        const Float4 quarter = {*p, *p, *p, *p};
        return {quarter, quarter};
    }
    [[gnu::always_inline]] static Float4 low(const Floats& x) { return x.low; }
    [[gnu::always_inline]] static Float4 high(const Floats& x) { return x.high; }
    [[gnu::always_inline]] static Floats evens(const Floats& x, const Floats& y)
    {
        return {__builtin_shufflevector(x.low, y.low, 0, 2, 4, 6), __builtin_shufflevector(x.high, y.high, 0, 2, 4, 6)};
    }
    [[gnu::always_inline]] static Floats odds(const Floats& x, const Floats& y)
    {
        return {__builtin_shufflevector(x.low, y.low, 1, 3, 5, 7), __builtin_shufflevector(x.high, y.high, 1, 3, 5, 7)};
    }
    [[gnu::always_inline]] static Floats lows(const Floats& a, const Floats& b) { return {a.low, b.low}; }
    [[gnu::always_inline]] static Float4 evensOf(const Floats& x) { return dsp::evensOf(x.low, x.high); }
    [[gnu::always_inline]] static Float4 oddsOf(const Floats& x) { return dsp::oddsOf(x.low, x.high); }
    [[gnu::always_inline]] static Floats highs(const Floats& a, const Floats& b) { return {a.high, b.high}; }
    [[gnu::always_inline]] static void store(float* p, const Floats& v)
    {
        std::memcpy(p, &v.low, sizeof v.low);
        std::memcpy(p + 4, &v.high, sizeof v.high);
    }
    struct Mask {
        Int4 low;
        Int4 high;
    };
    [[gnu::always_inline]] static Mask below(int32_t k, const int32_t* bound)
    {
        Int4 low, high;
        std::memcpy(&low, bound, sizeof low);
        std::memcpy(&high, bound + 4, sizeof high);
        return {low > k, high > k};
    }
    [[gnu::always_inline]] static Floats select(const Mask& m, const Floats& a, const Floats& b)
    {
        return {m.low ? a.low : b.low, m.high ? a.high : b.high};
    }
    [[gnu::always_inline]] static float sum(const Floats& x) { return dsp::sumLanes(x.low + x.high); }

    [[gnu::always_inline]] static Doubles load(const double* p)
    {
        Doubles v;
        std::memcpy(&v.low, p, sizeof v.low);
        std::memcpy(&v.high, p + 2, sizeof v.high);
        return v;
    }
    [[gnu::always_inline]] static void store(double* p, const Doubles& v)
    {
        std::memcpy(p, &v.low, sizeof v.low);
        std::memcpy(p + 2, &v.high, sizeof v.high);
    }
    [[gnu::always_inline]] static Doubles doubles(double a, double b, double c, double d)
    {
        return {Double2{a, b}, Double2{c, d}};
    }
    [[gnu::always_inline]] static double lane(const Doubles& x, int m) { return m < 2 ? x.low[m] : x.high[m - 2]; }
    [[gnu::always_inline]] static Doubles toDoubles(Float4 x)
    {
        return {__builtin_convertvector(__builtin_shufflevector(x, x, 0, 1), Double2),
                __builtin_convertvector(__builtin_shufflevector(x, x, 2, 3), Double2)};
    }
    [[gnu::always_inline]] static Doubles toDoubles(Int4 x)
    {
        return {__builtin_convertvector(__builtin_shufflevector(x, x, 0, 1), Double2),
                __builtin_convertvector(__builtin_shufflevector(x, x, 2, 3), Double2)};
    }
    [[gnu::always_inline]] static Float4 toFloats(const Doubles& x)
    {
        using Float2 = float __attribute__((vector_size(8)));
        const Float2 low = __builtin_convertvector(x.low, Float2);
        const Float2 high = __builtin_convertvector(x.high, Float2);
        return __builtin_shufflevector(low, high, 0, 1, 2, 3);
    }
    [[gnu::always_inline]] static Int4 truncate(const Doubles& x)
    {
        using Int2 = int32_t __attribute__((vector_size(8)));
        const Int2 low = __builtin_convertvector(x.low, Int2);
        const Int2 high = __builtin_convertvector(x.high, Int2);
        return __builtin_shufflevector(low, high, 0, 1, 2, 3);
    }
    [[gnu::always_inline]] static bool allBelowTwo(const Doubles& x)
    {
        const auto low = (x.low >= 0.0) & (x.low < 2.0);
        const auto high = (x.high >= 0.0) & (x.high < 2.0);
        return allTrue(low & high);
    }
    [[gnu::always_inline]] static Doubles wrapOnce(const Doubles& x)
    {
        return {x.low < 1.0 ? x.low : x.low - 1.0, x.high < 1.0 ? x.high : x.high - 1.0};
    }

    [[gnu::always_inline]] static Doubles sameDoubles(double x) { return {Double2{} + x, Double2{} + x}; }
    [[gnu::always_inline]] static Doubles selectAbove(Float4 x, float bound, const Doubles& a, const Doubles& b)
    {
        const Doubles y = toDoubles(x);
        return {y.low > bound ? a.low : b.low, y.high > bound ? a.high : b.high};
    }
};

// The saw stacks in the AVX-512 build: a group of eight voices, a row of Floats holding the
// reads of voices m and m + 4, each 256-bit half of every row as a WideLanes row of its four
// voices. Used only inside functions of that build.
struct WidestLanes {
    using Floats = Float16;
    using Doubles = Double8;
    static constexpr int kGroup = 8;
    static constexpr int kSawsAtOnce = 9;
    using GroupFloats = Float8;
    using GroupInts = Int8;

    // One instruction on x86: GCC makes this shuffle by widening both halves to 512 bits with a
    // move each, and then shuffling.
    [[gnu::always_inline]] static Floats join(Float8 low, Float8 high)
    {
#if defined(__x86_64__) && defined(__GNUC__)
        Floats x;
        asm("vinsertf64x4 $1, %2, %g1, %0" : "=v"(x) : "v"(low), "vm"(high));
        return x;
#else
        return __builtin_shufflevector(low, high, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
#endif
    }
    [[gnu::always_inline]] static Floats row(const float* reads, const float* rises, const int32_t* at,
                                             const float* blend, int m)
    {
        return join(WideLanes::row(reads, rises, at, blend, m), WideLanes::row(reads, rises, at, blend, m + 4));
    }
    [[gnu::always_inline]] static Floats evens(const Floats& x, const Floats& y)
    {
        return __builtin_shufflevector(x, y, 0, 2, 16, 18, 4, 6, 20, 22, 8, 10, 24, 26, 12, 14, 28, 30);
    }
    [[gnu::always_inline]] static Floats odds(const Floats& x, const Floats& y)
    {
        return __builtin_shufflevector(x, y, 1, 3, 17, 19, 5, 7, 21, 23, 9, 11, 25, 27, 13, 15, 29, 31);
    }
    [[gnu::always_inline]] static Floats halves(Float4 low, Float4 high)
    {
        const Float8 half = WideLanes::join(low, high);
        return join(half, half);
    }
    [[gnu::always_inline]] static Floats same(const float* p) { return sameInEveryLane<Floats>(p); }
    // Each four taken twice straight from memory: GCC loads them and then shuffles.
    [[gnu::always_inline]] static Floats twice(const float* p)
    {
#if defined(__x86_64__) && defined(__GNUC__)
        Float8 a, b;
        asm("vbroadcastf32x4 %1, %0" : "=v"(a) : "m"(*reinterpret_cast<const float(*)[4]>(p)));
        asm("vbroadcastf32x4 %1, %0" : "=v"(b) : "m"(*reinterpret_cast<const float(*)[4]>(p + 4)));
        return join(a, b);
#else
        const Float4 a = load4(p), b = load4(p + 4);
        return join(WideLanes::join(a, a), WideLanes::join(b, b));
#endif
    }
    [[gnu::always_inline]] static GroupFloats sumHalves(const Floats& x)
    {
        return __builtin_shufflevector(x, x, 0, 1, 2, 3, 8, 9, 10, 11) +
               __builtin_shufflevector(x, x, 4, 5, 6, 7, 12, 13, 14, 15);
    }

    [[gnu::always_inline]] static Doubles groupDoubles(const double* p)
    {
        Doubles v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
    [[gnu::always_inline]] static Doubles sameDoubles(double x) { return Doubles{} + x; }
    [[gnu::always_inline]] static double lane(const Doubles& x, int m) { return x[m]; }
    [[gnu::always_inline]] static Doubles toDoubles(GroupFloats x) { return __builtin_convertvector(x, Doubles); }
    [[gnu::always_inline]] static GroupFloats toFloats(const Doubles& x)
    {
        return __builtin_convertvector(x, GroupFloats);
    }
    // Through 64-bit integers, which the compiler converts in one step each way.
    [[gnu::always_inline]] static void split(const Doubles& x, GroupInts& whole, GroupFloats& fraction)
    {
        const Int64x8 truncated = __builtin_convertvector(x, Int64x8);
        whole = __builtin_convertvector(truncated, GroupInts);
        fraction = toFloats(x - __builtin_convertvector(truncated, Doubles));
    }
    // The same for x with no lane -0, what is left of x taken in one step.
    [[gnu::always_inline]] static void splitSignClear(const Doubles& x, GroupInts& whole, GroupFloats& fraction)
    {
        whole = __builtin_convertvector(__builtin_convertvector(x, Int64x8), GroupInts);
        fraction = toFloats(lessWholePart(x));
    }
    [[gnu::always_inline]] static bool allBelowTwo(const Doubles& x)
    {
        // The bits of a double in [0, 2) are those below 2's, 2^62; the bits of a negative one, of
        // an infinity and of NaN are not. Taken from the bits, as a comparison's mask of this
        // width is taken apart lane by lane when it is made outside the AVX-512 build's functions.
        const Int64x8 bits = reinterpret_cast<Int64x8>(x);
        const Int64x4 halves = __builtin_shufflevector(bits, bits, 0, 1, 2, 3) |
                               __builtin_shufflevector(bits, bits, 4, 5, 6, 7);
        const Int64x2 quarters =
            __builtin_shufflevector(halves, halves, 0, 1) | __builtin_shufflevector(halves, halves, 2, 3);
        return (static_cast<uint64_t>(quarters[0] | quarters[1]) >> 62) == 0;
    }
    // Every lane in [+0, 2) (not -0); each lane above 1 less 1.
    [[gnu::always_inline]] static Doubles wrapOnce(const Doubles& x) { return lessWholePart(x); }
    // x less its whole part (toward zero), for |x| < 2^52, where that is exact: the subtraction's
    // double, but +0 for -0 (x - trunc(x) gives -0). One instruction on x86 where the rounding,
    // its conversion back and the subtraction, or a comparison and selection, take three.
    [[gnu::always_inline]] static Doubles lessWholePart(const Doubles& x)
    {
#if defined(__x86_64__) && defined(__GNUC__)
        Doubles y;
        asm("vreducepd $0b1011, %1, %0" : "=v"(y) : "v"(x)); // toward zero, no precision exception
        return y;
#else
        Doubles y;
        for (int m = 0; m < kGroup; ++m)
            y[m] = x[m] == 0.0 ? 0.0 : x[m] - static_cast<double>(static_cast<int64_t>(x[m]));
        return y;
#endif
    }
    [[gnu::always_inline]] static Doubles selectAbove(GroupFloats x, float bound, const Doubles& a, const Doubles& b)
    {
        return toDoubles(x) > bound ? a : b;
    }
};

} // namespace zembrik::dsp
