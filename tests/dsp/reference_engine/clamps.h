// Clamps that also decide where a NaN goes, so that a bad value cannot poison the state it
// is written into.
#pragma once

namespace zembrik::dsp {

// Within 0..1; NaN gives 0.
template <typename T>
constexpr T clamp01(T x)
{
    return x > T(0) ? (x < T(1) ? x : T(1)) : T(0);
}

// Within lo..hi; NaN gives lo.
template <typename T>
constexpr T clampOrLow(T x, T lo, T hi)
{
    return x >= lo ? (x < hi ? x : hi) : lo;
}

// Within lo..hi; NaN gives 0.
template <typename T>
constexpr T clampOrZero(T x, T lo, T hi)
{
    if (x != x)
        return T(0);
    return x < lo ? lo : (x > hi ? hi : x);
}

} // namespace zembrik::dsp
