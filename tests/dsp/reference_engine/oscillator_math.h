// Arithmetic every oscillator of a voice shares: phase wrapping, four-point table reads
// and the cents-to-frequency factor. Phases are in cycles (1.0 = one period).
#pragma once

#include "sine_table.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace zembrik::dsp {

// Vectors of two doubles and of four floats, worked on lane by lane (one SSE register each
// on x86-64). Each lane goes through the same steps, with the same rounding, as a lone
// double or float, so an oscillator can move several phases or interpolate several reads
// at once and get exactly what it gets one at a time.
using Double2 = double __attribute__((vector_size(16)));
using Float4 = float __attribute__((vector_size(16)));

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

// wrapPhase of each lane; the usual case is done for both lanes at once.
inline Double2 wrapPhase(Double2 x)
{
    const auto usual = (x >= 0.0) & (x < 2.0);
    if (usual[0] && usual[1])
        return x < 1.0 ? x : x - 1.0;
    return Double2{wrapPhase(x[0]), wrapPhase(x[1])};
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

// A 2048-sample cycle (a saw table level or a wavetable cycle) at a phase in [0, 1].
inline float readCycle(const float* cycle, double phase)
{
    return readWrapped<2048>(cycle, phase);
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
// spread and far cheaper than a power per oscillator and sample.
inline double centFactor(double cents)
{
    const double u = cents * kLn2PerCent;
    return 1.0 + u + u * u * 0.5;
}

// centFactor of each lane.
inline Double2 centFactor(Double2 cents)
{
    const Double2 u = cents * kLn2PerCent;
    return 1.0 + u + u * u * 0.5;
}

} // namespace zembrik::dsp
