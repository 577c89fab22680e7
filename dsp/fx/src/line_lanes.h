// Eight lanes, one per line of the reverb's delay network, and the sine the lines'
// modulation takes of all eight at once. The vectors are worked on lane by lane: every lane
// goes through the steps a lone float would, with the same rounding.
#pragma once

#include <cstdint>

// Everything here is inlined into its callers, so the calling convention for vectors of 32
// bytes (which differs between baseline and AVX builds) is never used.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

namespace zembrik::dsp {

using Float8 = float __attribute__((vector_size(32)));
using Int8 = int32_t __attribute__((vector_size(32)));
using Float4x = float __attribute__((vector_size(16)));
using Int4x = int32_t __attribute__((vector_size(16)));
using Double4 = double __attribute__((vector_size(32)));

// sin x of four angles in 0..2 pi, to within a few double roundings. The angle comes down to
// r within pi/4 of the nearest quarter turn k pi/2 (pi/2 taken in two parts, so the
// subtraction keeps r's leading digits), where a Taylor series to r^15 (sine) or r^16
// (cosine) is off by less than 1e-14.
__attribute__((always_inline)) inline Double4 sineOfAngles(Double4 x)
{
    constexpr double kTwoOverPi = 0.63661977236758134308;
    constexpr double kHalfPiHigh = 1.57079632673412561417;  // 33 bits: k x this is exact
    constexpr double kHalfPiLow = 6.07710050650619224932e-11; // pi/2 minus kHalfPiHigh
    const Int4x quarter = __builtin_convertvector(x * kTwoOverPi + 0.5, Int4x);
    const Double4 k = __builtin_convertvector(quarter, Double4);
    const Double4 r = (x - k * kHalfPiHigh) - k * kHalfPiLow;
    const Double4 r2 = r * r;

    const Double4 sine = r + r * r2 * (-1.0 / 6.0 + r2 * (1.0 / 120.0 + r2 * (-1.0 / 5040.0
                         + r2 * (1.0 / 362880.0 + r2 * (-1.0 / 39916800.0 + r2 * (1.0 / 6227020800.0))))));
    const Double4 cosine = 1.0 + r2 * (-0.5 + r2 * (1.0 / 24.0 + r2 * (-1.0 / 720.0 + r2 * (1.0 / 40320.0
                           + r2 * (-1.0 / 3628800.0 + r2 * (1.0 / 479001600.0 + r2 * (-1.0 / 87178291200.0)))))));
    // Quarter turns 1 and 3 take the cosine, 2 and 3 the negative; 4 is a whole turn.
    const Double4 turned = (k == 1.0) | (k == 3.0) ? cosine : sine;
    return (k == 2.0) | (k == 3.0) ? -turned : turned;
}

// sin x of eight float angles in 0..2 pi, rounded to float: within float rounding of the
// library's sinf of the same angles (the same float in all but rare ties).
__attribute__((always_inline)) inline Float8 sineOfAngles(Float8 x)
{
    const Float4x low = __builtin_shufflevector(x, x, 0, 1, 2, 3);
    const Float4x high = __builtin_shufflevector(x, x, 4, 5, 6, 7);
    const Float4x sineLow = __builtin_convertvector(sineOfAngles(__builtin_convertvector(low, Double4)), Float4x);
    const Float4x sineHigh = __builtin_convertvector(sineOfAngles(__builtin_convertvector(high, Double4)), Float4x);
    return __builtin_shufflevector(sineLow, sineHigh, 0, 1, 2, 3, 4, 5, 6, 7);
}

} // namespace zembrik::dsp

#pragma GCC diagnostic pop
