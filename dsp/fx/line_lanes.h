// Eight lanes, one per line of the reverb's delay network (or per tap of the chorus), and
// the sine the network's modulation takes of all eight lines at once. The vectors are worked
// on lane by lane: every lane goes through the steps a lone float would, with the same
// rounding.
#pragma once

#include "common/math_constants.h"
#include "common/vector_types.h"

#include <cstdint>

namespace zembrik::dsp {

// The 32-bit integer lanes that go with a vector of doubles.
template <typename Doubles>
struct IntsFor;
template <>
struct IntsFor<Double4> {
    using type = Int4;
};
template <>
struct IntsFor<Double8> {
    using type = Int8;
};

// sin x and cos x of four (or eight) angles in 0..2 pi, each to within a few double
// roundings. The angle comes down to r within pi/4 of the nearest quarter turn k pi/2 (pi/2
// taken in two parts, so the subtraction keeps r's leading digits), where a Taylor series to
// r^15 (sine) or r^16 (cosine) is off by less than 1e-14.
template <typename Doubles>
struct SineCosine {
    Doubles sine;
    Doubles cosine;
};
using SineCosine4 = SineCosine<Double4>;

template <typename Doubles>
__attribute__((always_inline)) inline SineCosine<Doubles> sineCosineOfAngles(Doubles x)
{
    constexpr double kTwoOverPi = 0.63661977236758134308;
    constexpr double kHalfPiHigh = 1.57079632673412561417;  // 33 bits: k x this is exact
    constexpr double kHalfPiLow = 6.07710050650619224932e-11; // pi/2 minus kHalfPiHigh
    using Ints = typename IntsFor<Doubles>::type;
    const Ints quarter = __builtin_convertvector(x * kTwoOverPi + 0.5, Ints);
    const Doubles k = __builtin_convertvector(quarter, Doubles);
    const Doubles r = (x - k * kHalfPiHigh) - k * kHalfPiLow;
    const Doubles r2 = r * r;

    const Doubles sine = r + r * r2 * (-1.0 / 6.0 + r2 * (1.0 / 120.0 + r2 * (-1.0 / 5040.0
                         + r2 * (1.0 / 362880.0 + r2 * (-1.0 / 39916800.0 + r2 * (1.0 / 6227020800.0))))));
    const Doubles cosine = 1.0 + r2 * (-0.5 + r2 * (1.0 / 24.0 + r2 * (-1.0 / 720.0 + r2 * (1.0 / 40320.0
                           + r2 * (-1.0 / 3628800.0 + r2 * (1.0 / 479001600.0 + r2 * (-1.0 / 87178291200.0)))))));
    // Quarter turns 1 and 3 swap sine and cosine; the sine is negative in turns 2 and 3, the
    // cosine in 1 and 2; turn 4 is a whole turn.
    const auto odd = (k == 1.0) | (k == 3.0);
    const Doubles sineTurned = odd ? cosine : sine;
    const Doubles cosineTurned = odd ? sine : cosine;
    return {(k == 2.0) | (k == 3.0) ? -sineTurned : sineTurned,
            (k == 1.0) | (k == 2.0) ? -cosineTurned : cosineTurned};
}

// sin x for angles x a small step d from angles whose sine and cosine are known:
// sin(x0 + d) = sin x0 cos d + cos x0 sin d, with short series for the step (|d| < 0.06 rad
// leaves them off by less than 1e-16). A step across the wrap of the angle from 2 pi to 0 is
// taken as the small step it is.
template <typename Doubles>
__attribute__((always_inline)) inline Doubles sineNear(Doubles x, Doubles x0, const SineCosine<Doubles>& at0)
{
    Doubles d = x - x0;
    d = d < -kPi ? d + kTwoPi : d;
    const Doubles d2 = d * d;
    const Doubles sineD = d + d * d2 * (-1.0 / 6.0 + d2 * (1.0 / 120.0 + d2 * (-1.0 / 5040.0)));
    const Doubles cosineD = 1.0 + d2 * (-0.5 + d2 * (1.0 / 24.0 + d2 * (-1.0 / 720.0 + d2 * (1.0 / 40320.0))));
    return at0.sine * cosineD + at0.cosine * sineD;
}

// The lines' modulation sines over a stretch of samples: eight float angles per sample in
// 0..2 pi, sines rounded to float, within float rounding of the library's sinf of the same
// angles (the same float in all but rare ties). The first angle of the stretch is worked out
// in full, the rest as steps from it. Four lanes of doubles at a time.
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

// StretchSines with all eight lanes of doubles in one vector: the same steps lane by lane, so
// the same sines to the bit. Only inside functions of the AVX-512 build.
class StretchSinesInOne {
public:
    __attribute__((always_inline)) explicit StretchSinesInOne(Float8 firstAngles)
        : first_(__builtin_convertvector(firstAngles, Double8)), at_(sineCosineOfAngles(first_))
    {
    }

    __attribute__((always_inline)) Float8 sine(Float8 angles) const
    {
        return __builtin_convertvector(sineNear(__builtin_convertvector(angles, Double8), first_, at_), Float8);
    }

private:
    Double8 first_;
    SineCosine<Double8> at_;
};

} // namespace zembrik::dsp
