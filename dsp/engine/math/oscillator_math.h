// Arithmetic every oscillator of a voice shares: phase wrapping, four-point table reads
// and the cents-to-frequency factor. Phases are in cycles (1.0 = one period).
#pragma once

#include "engine/math/sine_table.h"
#include "common/vector_types.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace zembrik::dsp {

// Four consecutive floats, from any alignment.
inline Float4 load4(const float* p)
{
    Float4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Rows a, b, c, d of a 4 x 4 block become its columns: four reads' neighbourhoods (one per
// row) become the four arguments the interpolation takes for all four reads at once.
inline void transpose(Float4& a, Float4& b, Float4& c, Float4& d)
{
    const Float4 ab0 = __builtin_shufflevector(a, b, 0, 4, 1, 5);
    const Float4 ab1 = __builtin_shufflevector(a, b, 2, 6, 3, 7);
    const Float4 cd0 = __builtin_shufflevector(c, d, 0, 4, 1, 5);
    const Float4 cd1 = __builtin_shufflevector(c, d, 2, 6, 3, 7);
    a = __builtin_shufflevector(ab0, cd0, 0, 1, 4, 5);
    b = __builtin_shufflevector(ab0, cd0, 2, 3, 6, 7);
    c = __builtin_shufflevector(ab1, cd1, 0, 1, 4, 5);
    d = __builtin_shufflevector(ab1, cd1, 2, 3, 6, 7);
}

// The same for two 4 x 4 blocks side by side, one in each half of the rows.
inline void transpose(Float8& a, Float8& b, Float8& c, Float8& d)
{
    const Float8 ab0 = __builtin_shufflevector(a, b, 0, 8, 1, 9, 4, 12, 5, 13);
    const Float8 ab1 = __builtin_shufflevector(a, b, 2, 10, 3, 11, 6, 14, 7, 15);
    const Float8 cd0 = __builtin_shufflevector(c, d, 0, 8, 1, 9, 4, 12, 5, 13);
    const Float8 cd1 = __builtin_shufflevector(c, d, 2, 10, 3, 11, 6, 14, 7, 15);
    a = __builtin_shufflevector(ab0, cd0, 0, 1, 8, 9, 4, 5, 12, 13);
    b = __builtin_shufflevector(ab0, cd0, 2, 3, 10, 11, 6, 7, 14, 15);
    c = __builtin_shufflevector(ab1, cd1, 0, 1, 8, 9, 4, 5, 12, 13);
    d = __builtin_shufflevector(ab1, cd1, 2, 3, 10, 11, 6, 7, 14, 15);
}

// The fractional part of x in [0, 1). A NaN or infinite x gives 0, so that a broken
// frequency cannot leave a phase stuck at NaN or send a table read out of its table.
// Every oscillator wraps several phases per sample, so the floor is done by a cast
// rather than a library call.
inline double wrapPhase(double x)
{
    // The usual case: a phase that moved less than a cycle forward.
    if (x >= 0.0 && x < 2.0)
        return x < 1.0 ? x : x - 1.0;
    // Beyond 2^53 a double has no fraction left; NaN fails both comparisons.
    if (!(x > -9.0e15 && x < 9.0e15))
        return 0.0;
    double whole = static_cast<double>(static_cast<int64_t>(x));
    if (whole > x)
        whole -= 1.0;
    const double wrapped = x - whole;
    // Tiny negative x round to exactly 1.0 here; 1.0 is the same phase as 0.
    return wrapped < 1.0 ? wrapped : 0.0;
}

// Four-point Catmull-Rom interpolation between y0 (t = 0) and y1 (t = 1), of one read
// (float) or of four at once (Float4).
template <typename Sample>
inline Sample catmullRom(Sample yBefore, Sample y0, Sample y1, Sample y2, Sample t)
{
    const Sample c1 = 0.5f * (y1 - yBefore);
    const Sample c2 = yBefore - 2.5f * y0 + 2.0f * y1 - 0.5f * y2;
    const Sample c3 = 0.5f * (y2 - yBefore) + 1.5f * (y0 - y1);
    return y0 + t * (c1 + t * (c2 + t * c3));
}

// Reads a cycle of Length samples (a power of two) at a phase in [0, 1], indices wrapped
// modulo Length; a guard sample after the cycle is never needed.
template <int Length>
inline float readWrapped(const float* cycle, double phase)
{
    static_assert((Length & (Length - 1)) == 0, "the wrap is a mask");
    constexpr int mask = Length - 1;
    const double position = phase * Length;
    const int index = static_cast<int>(position); // phase >= 0: truncation is floor
    const float t = static_cast<float>(position - index);
    return catmullRom(cycle[(index - 1) & mask], cycle[index & mask], cycle[(index + 1) & mask],
                      cycle[(index + 2) & mask], t);
}

// sin(2 pi x) from the table, for any x in cycles.
inline float readSine(const SineTable& sine, double cycles)
{
    return readWrapped<kSineTableLength>(sine.samples.data(), wrapPhase(cycles));
}

// The highest partial frequency the saw stack may produce at the internal rate. Without oversampling partials may reach past Nyquist as long as
// they fold back above 20 kHz; with 2x oversampling they stay below the host's Nyquist
// frequency, which the decimator keeps.
inline double harmonicCeilingHz(double internalRate, uint32_t oversampling)
{
    if (oversampling >= 2)
        return internalRate / 2.0 / 2.0; // half the host rate
    return std::max(internalRate - 20000.0, internalRate / 2.0);
}

inline constexpr double kLn2PerCent = 5.77623e-4; // ln 2 / 1200

// The frequency factor of a detune in cents, as the second-order series of 2^(cents/1200):
// 1 + u + u^2 / 2 with u = cents x ln 2 / 1200. Close enough over the few cents of a stack
// spread and far cheaper than a power per oscillator and sample. Of one double, or lane by
// lane of a vector of doubles with the same steps.
template <typename Doubles>
[[gnu::always_inline]] inline Doubles centFactorLanes(Doubles cents)
{
    const Doubles u = cents * kLn2PerCent;
    return 1.0 + u + u * u * 0.5;
}

// A product as it stands, rounded to its type: passed through here it is never fused with the
// addition it goes into (the voices' hottest loops fuse multiplies and adds in their AVX2
// build). The cents that set an oscillator's pitch take this rounding in every build, so that
// the builds' phases never drift apart.
template <typename T>
[[gnu::always_inline]] inline T unfused(T product)
{
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
    asm("" : "+x"(product));
#endif
    return product;
}

inline double centFactor(double cents)
{
    return centFactorLanes(cents);
}

} // namespace zembrik::dsp
