// Powers and sines of several floats at once, for the phase warps that read every unison
// member's cycle through one: a library call per member and sample costs more than the rest
// of the member. Polynomials within a few units in the last place of the library functions
// over the ranges the warps use (the warps' tests hold them to it). They take any float
// vector: Float4 is one SSE register on x86-64, Float8 one AVX register in the wide build
// and two SSE registers in the baseline one, with the same result in every lane.
#pragma once

#include "common/math_constants.h"
#include "engine/math/oscillator_math.h"

#include <cstdint>
#include <cstring>
#include <numbers>

// Forced inlining for the small vector helpers of the hot loops: a wide-build caller must
// get them compiled for its own instruction set, not call a baseline copy.
#define ZEMBRIK_LANE_INLINE [[gnu::always_inline]] inline

namespace zembrik::dsp {

// The integer vector with the lanes of a float vector (what its comparisons give).
template <typename Floats>
using IntLanes = decltype(Floats{} < Floats{});

template <typename Ints, typename Floats>
ZEMBRIK_LANE_INLINE Ints bitsOf(Floats x)
{
    Ints bits;
    std::memcpy(&bits, &x, sizeof bits);
    return bits;
}

template <typename Floats, typename Ints>
ZEMBRIK_LANE_INLINE Floats floatOfBits(Ints bits)
{
    Floats x;
    std::memcpy(&x, &bits, sizeof x);
    return x;
}

// Floor of each lane, lanes within the int32 range.
template <typename Floats>
ZEMBRIK_LANE_INLINE IntLanes<Floats> floorLanes(Floats x)
{
    using Ints = IntLanes<Floats>;
    Ints n = __builtin_convertvector(x, Ints); // truncation toward zero
    n += __builtin_convertvector(n, Floats) > x; // -1 where truncation rounded up
    return n;
}

// log2 of each lane, lanes in (0, 1] (a zero lane gives about -127). The mantissa m is taken
// to [sqrt 1/2, sqrt 2), where ln m = 2 atanh(s), s = (m - 1) / (m + 1), |s| < 0.172.
template <typename Floats>
ZEMBRIK_LANE_INLINE Floats log2Unit(Floats x)
{
    using Ints = IntLanes<Floats>;
    const Ints bits = bitsOf<Ints>(x);
    Ints exponent = ((bits >> 23) & 0xff) - 127;
    Floats m = floatOfBits<Floats>((bits & 0x7fffff) | 0x3f800000);
    const Ints high = m > std::numbers::sqrt2_v<float>; // -1 where true
    m = high ? m * 0.5f : m;
    exponent -= high;
    const Floats s = (m - 1.0f) / (m + 1.0f);
    const Floats s2 = s * s;
    const Floats series = 1.0f + s2 * (1.0f / 3 + s2 * (1.0f / 5 + s2 * (1.0f / 7 + s2 * (1.0f / 9))));
    return __builtin_convertvector(exponent, Floats) + (2.0f * std::numbers::log2e_v<float>) * s * series;
}

// 2^x of each lane, lanes <= 0 (below -126 the result is 2^-126): 2^n by its exponent bits,
// 2^f for |f| <= 1/2 by its Taylor series to f^7.
template <typename Floats>
ZEMBRIK_LANE_INLINE Floats exp2NonPositive(Floats x)
{
    using Ints = IntLanes<Floats>;
    x = x < -126.0f ? Floats{} - 126.0f : x;
    const Ints n = floorLanes(x + 0.5f);
    const Floats u = (x - __builtin_convertvector(n, Floats)) * std::numbers::ln2_v<float>;
    Floats p = u * (1.0f / 5040) + 1.0f / 720;
    p = p * u + 1.0f / 120;
    p = p * u + 1.0f / 24;
    p = p * u + 1.0f / 6;
    p = p * u + 0.5f;
    p = p * u + 1.0f;
    p = p * u + 1.0f;
    return p * floatOfBits<Floats>((n + 127) << 23);
}

// base^power of each lane, bases in [0, 1], power >= 0.
template <typename Floats>
ZEMBRIK_LANE_INLINE Floats powUnit(Floats base, float power)
{
    const Floats result = exp2NonPositive(power * log2Unit(base));
    return base > 0.0f ? result : Floats{};
}

// sin(x) of each lane, lanes in [-8, 8]: folded into [-pi/2, pi/2], then the Taylor series to
// x^11.
template <typename Floats>
ZEMBRIK_LANE_INLINE Floats sinLanes(Floats x)
{
    const auto n = floorLanes(x * (1.0f / kTwoPiFloat) + 0.5f);
    Floats r = x - kTwoPiFloat * __builtin_convertvector(n, Floats); // -pi .. pi
    r = r > kHalfPiFloat ? kPiFloat - r : r;
    r = r < -kHalfPiFloat ? -kPiFloat - r : r;
    const Floats r2 = r * r;
    Floats p = r2 * (-1.0f / 39916800) + 1.0f / 362880;
    p = p * r2 - 1.0f / 5040;
    p = p * r2 + 1.0f / 120;
    p = p * r2 - 1.0f / 6;
    return r + r * r2 * p;
}

} // namespace zembrik::dsp
