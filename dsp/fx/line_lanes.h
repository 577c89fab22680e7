// Eight lanes, one per line of the reverb's delay network (or per tap of the chorus), and
// the sine the network's modulation takes of all eight lines at once. The vectors are worked
// on lane by lane: every lane goes through the steps a lone float would, with the same
// rounding.
#pragma once

#include "common/math_constants.h"
#include "common/vector_types.h"

#include <cstdint>

namespace zembrik::dsp {

// sin x and cos x of four angles in 0..2 pi, each to within a few double roundings. The
// angle comes down to r within pi/4 of the nearest quarter turn k pi/2 (pi/2 taken in two
// parts, so the subtraction keeps r's leading digits), where a Taylor series to r^15 (sine)
// or r^16 (cosine) is off by less than 1e-14.
struct SineCosine4 {
    Double4 sine;
    Double4 cosine;
};

__attribute__((always_inline)) inline SineCosine4 sineCosineOfAngles(Double4 x)
{
    constexpr double kTwoOverPi = 0.63661977236758134308;
    constexpr double kHalfPiHigh = 1.57079632673412561417;  // 33 bits: k x this is exact
    constexpr double kHalfPiLow = 6.07710050650619224932e-11; // pi/2 minus kHalfPiHigh
    const Int4 quarter = __builtin_convertvector(x * kTwoOverPi + 0.5, Int4);
    const Double4 k = __builtin_convertvector(quarter, Double4);
    const Double4 r = (x - k * kHalfPiHigh) - k * kHalfPiLow;
    const Double4 r2 = r * r;

    const Double4 sine = r + r * r2 * (-1.0 / 6.0 + r2 * (1.0 / 120.0 + r2 * (-1.0 / 5040.0
                         + r2 * (1.0 / 362880.0 + r2 * (-1.0 / 39916800.0 + r2 * (1.0 / 6227020800.0))))));
    const Double4 cosine = 1.0 + r2 * (-0.5 + r2 * (1.0 / 24.0 + r2 * (-1.0 / 720.0 + r2 * (1.0 / 40320.0
                           + r2 * (-1.0 / 3628800.0 + r2 * (1.0 / 479001600.0 + r2 * (-1.0 / 87178291200.0)))))));
    // Quarter turns 1 and 3 swap sine and cosine; the sine is negative in turns 2 and 3, the
    // cosine in 1 and 2; turn 4 is a whole turn.
    const auto odd = (k == 1.0) | (k == 3.0);
    const Double4 sineTurned = odd ? cosine : sine;
    const Double4 cosineTurned = odd ? sine : cosine;
    return {(k == 2.0) | (k == 3.0) ? -sineTurned : sineTurned,
            (k == 1.0) | (k == 2.0) ? -cosineTurned : cosineTurned};
}

// sin x for angles x a small step d from angles whose sine and cosine are known:
// sin(x0 + d) = sin x0 cos d + cos x0 sin d, with short series for the step (|d| < 0.06 rad
// leaves them off by less than 1e-16). A step across the wrap of the angle from 2 pi to 0 is
// taken as the small step it is.
__attribute__((always_inline)) inline Double4 sineNear(Double4 x, Double4 x0, const SineCosine4& at0)
{
    Double4 d = x - x0;
    d = d < -kPi ? d + kTwoPi : d;
    const Double4 d2 = d * d;
    const Double4 sineD = d + d * d2 * (-1.0 / 6.0 + d2 * (1.0 / 120.0 + d2 * (-1.0 / 5040.0)));
    const Double4 cosineD = 1.0 + d2 * (-0.5 + d2 * (1.0 / 24.0 + d2 * (-1.0 / 720.0 + d2 * (1.0 / 40320.0))));
    return at0.sine * cosineD + at0.cosine * sineD;
}

// The lines' modulation sines over a stretch of samples: eight float angles per sample in
// 0..2 pi, sines rounded to float, within float rounding of the library's sinf of the same
// angles (the same float in all but rare ties). The first angle of the stretch is worked out
// in full, the rest as steps from it.
class StretchSines {
public:
    __attribute__((always_inline)) explicit StretchSines(Float8 firstAngles)
        : low0_(__builtin_convertvector(lowHalf(firstAngles), Double4)),
          high0_(__builtin_convertvector(highHalf(firstAngles), Double4)),
          low_(sineCosineOfAngles(low0_)), high_(sineCosineOfAngles(high0_))
    {
    }

    __attribute__((always_inline)) Float8 sine(Float8 angles) const
    {
        const Float4 sineLow = __builtin_convertvector(
            sineNear(__builtin_convertvector(lowHalf(angles), Double4), low0_, low_), Float4);
        const Float4 sineHigh = __builtin_convertvector(
            sineNear(__builtin_convertvector(highHalf(angles), Double4), high0_, high_), Float4);
        return __builtin_shufflevector(sineLow, sineHigh, 0, 1, 2, 3, 4, 5, 6, 7);
    }

private:
    __attribute__((always_inline)) static Float4 lowHalf(Float8 x) { return __builtin_shufflevector(x, x, 0, 1, 2, 3); }
    __attribute__((always_inline)) static Float4 highHalf(Float8 x) { return __builtin_shufflevector(x, x, 4, 5, 6, 7); }

    Double4 low0_, high0_;
    SineCosine4 low_, high_;
};

} // namespace zembrik::dsp
