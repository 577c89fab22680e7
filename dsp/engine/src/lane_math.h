// Powers and sines of four floats at once, for the phase warps that read every unison
// member's cycle through one: a library call per member and sample costs more than the rest
// of the member. Polynomials within a few units in the last place of the library functions
// over the ranges the warps use (the warps' tests hold them to it); the vector type compiles
// to one SSE register on x86-64 and to four plain floats elsewhere.
#pragma once

#include "oscillator_math.h"

#include <cstdint>
#include <numbers>

namespace zembrik::dsp {

using Int4 = int32_t __attribute__((vector_size(16)));

inline Int4 bitsOf(Float4 x)
{
    Int4 bits;
    std::memcpy(&bits, &x, sizeof bits);
    return bits;
}

inline Float4 floatOfBits(Int4 bits)
{
    Float4 x;
    std::memcpy(&x, &bits, sizeof x);
    return x;
}

// log2 of each lane, lanes in (0, 1] (a zero lane gives about -127). The mantissa m is taken
// to [sqrt 1/2, sqrt 2), where ln m = 2 atanh(s), s = (m - 1) / (m + 1), |s| < 0.172.
inline Float4 log2Unit4(Float4 x)
{
    const Int4 bits = bitsOf(x);
    Int4 exponent = ((bits >> 23) & 0xff) - 127;
    Float4 m = floatOfBits((bits & 0x7fffff) | 0x3f800000);
    const Int4 high = m > std::numbers::sqrt2_v<float>; // -1 where true
    m = high ? m * 0.5f : m;
    exponent -= high;
    const Float4 s = (m - 1.0f) / (m + 1.0f);
    const Float4 s2 = s * s;
    const Float4 series = 1.0f + s2 * (1.0f / 3 + s2 * (1.0f / 5 + s2 * (1.0f / 7 + s2 * (1.0f / 9))));
    return __builtin_convertvector(exponent, Float4) + (2.0f * std::numbers::log2e_v<float>) * s * series;
}

// 2^x of each lane, lanes <= 0 (below -126 the result is 2^-126): 2^n by its exponent bits,
// 2^f for |f| <= 1/2 by its Taylor series to f^7.
inline Float4 exp2NonPositive4(Float4 x)
{
    x = x < -126.0f ? Float4{} - 126.0f : x;
    const Float4 shifted = x + 0.5f;
    Int4 n = __builtin_convertvector(shifted, Int4); // truncation toward zero
    n += __builtin_convertvector(n, Float4) > shifted; // -1 where truncation rounded up: floor
    const Float4 u = (x - __builtin_convertvector(n, Float4)) * std::numbers::ln2_v<float>;
    Float4 p = u * (1.0f / 5040) + 1.0f / 720;
    p = p * u + 1.0f / 120;
    p = p * u + 1.0f / 24;
    p = p * u + 1.0f / 6;
    p = p * u + 0.5f;
    p = p * u + 1.0f;
    p = p * u + 1.0f;
    return p * floatOfBits((n + 127) << 23);
}

// base^power of each lane, bases in [0, 1], power >= 0.
inline Float4 powUnit4(Float4 base, float power)
{
    const Float4 result = exp2NonPositive4(power * log2Unit4(base));
    return base > 0.0f ? result : Float4{};
}

// sin(x) of each lane, lanes in [-8, 8]: folded into [-pi/2, pi/2], then the Taylor series to
// x^11.
inline Float4 sin4(Float4 x)
{
    constexpr float twoPi = 2.0f * std::numbers::pi_v<float>;
    constexpr float pi = std::numbers::pi_v<float>;
    const Float4 turns = x * (1.0f / twoPi) + 0.5f;
    Int4 n = __builtin_convertvector(turns, Int4);
    n += __builtin_convertvector(n, Float4) > turns;
    Float4 r = x - twoPi * __builtin_convertvector(n, Float4); // -pi .. pi
    r = r > 0.5f * pi ? pi - r : r;
    r = r < -0.5f * pi ? -pi - r : r;
    const Float4 r2 = r * r;
    Float4 p = r2 * (-1.0f / 39916800) + 1.0f / 362880;
    p = p * r2 - 1.0f / 5040;
    p = p * r2 + 1.0f / 120;
    p = p * r2 - 1.0f / 6;
    return r + r * r2 * p;
}

} // namespace zembrik::dsp
