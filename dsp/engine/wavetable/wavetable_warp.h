// Phase warps of the wavetable oscillators: each bends the phase at which a member reads its
// cycle, so one cycle can sound brighter, hollower or stepped without a rebuild. Phases are
// in cycles, 0..1.
#pragma once

#include "common/clamps.h"
#include "engine/math/lane_math.h"
#include "common/math_constants.h"

#include <cmath>
#include <cstdint>

namespace zembrik::dsp {

// The "Warp" parameter's choices, in order.
enum class WarpMode : int32_t { off = 0, bend = 1, sync = 2, formant = 3, pulseWidth = 4, squeeze = 5, quantize = 6 };

// A warp as one call uses it: the mode and the one number each mode's formula needs.
struct PhaseWarp {
    WarpMode mode = WarpMode::off;
    float amount = 0.0f; // 0..1
    float shape = 0.0f;  // bend: exponent; sync, formant: phase factor; pulse width: the
                         // phase of the half-way point; squeeze: depth; quantize: steps per cycle
};

// An unknown mode, or an amount of 0.0005 or less, leaves the phase alone. The amount is
// held to 0..1 (NaN counts as 0): beyond 1 the pulse width's half-way point would leave
// the cycle.
inline PhaseWarp phaseWarpOf(int32_t warp, float amount)
{
    const float a = clamp01(amount);
    if (warp < 1 || warp > 6 || a <= 5e-4f)
        return {};
    PhaseWarp w{static_cast<WarpMode>(warp), a, 0.0f};
    switch (w.mode) {
    case WarpMode::bend: w.shape = std::exp2(3.0f * a); break;
    case WarpMode::sync:
    case WarpMode::formant: w.shape = 1.0f + 7.0f * a; break;
    case WarpMode::pulseWidth: w.shape = 0.5f - 0.48f * a; break;
    case WarpMode::squeeze: w.shape = 0.15f * a; break;
    case WarpMode::quantize: w.shape = (1.0f - a) * (1.0f - a) * 510.0f + 2.0f; break;
    case WarpMode::off: break;
    }
    return w;
}

// The warped phases, 0..1, of several phases 0..1 (any float vector), for a mode fixed at
// compile time (`shape` as in PhaseWarp), so that a loop over many phases carries no branch
// on the mode. Every lane takes the steps of a lone phase.
template <WarpMode Mode, typename Floats>
ZEMBRIK_LANE_INLINE Floats warpPhases(float shape, Floats phase)
{
    if constexpr (Mode == WarpMode::bend) {
        // Squeezes the cycle toward its middle (or its ends), symmetrically about 0.5.
        const auto lower = phase < 0.5f;
        const Floats half = 0.5f * powUnit(lower ? 2.0f * phase : 2.0f * (1.0f - phase), shape);
        return lower ? half : 1.0f - half;
    } else if constexpr (Mode == WarpMode::squeeze) {
        const Floats moved = phase + shape * sinLanes(kTwoPiFloat * phase);
        return moved < 0.0f ? Floats{} : (moved > 1.0f ? Floats{} + 1.0f : moved);
    } else if constexpr (Mode == WarpMode::sync) {
        // The phase times the factor (at most 8) minus its whole part.
        const Floats x = phase * shape;
        return x - __builtin_convertvector(__builtin_convertvector(x, IntLanes<Floats>), Floats);
    } else if constexpr (Mode == WarpMode::formant) {
        const Floats x = phase * shape;
        return 1.0f < x ? Floats{} + 1.0f : x;
    } else if constexpr (Mode == WarpMode::pulseWidth) {
        const Floats before = 0.5f * phase / shape;
        const Floats after = 0.5f + 0.5f * (phase - shape) / (1.0f - shape);
        return phase < shape ? before : after;
    } else if constexpr (Mode == WarpMode::quantize) {
        return __builtin_convertvector(floorLanes(shape * phase), Floats) / shape;
    } else {
        return phase;
    }
}

// The warped phase of one phase: the first lane of warpPhases.
template <WarpMode Mode>
inline float warpPhase(float shape, float phase)
{
    return warpPhases<Mode>(shape, Float4{phase, 0.0f, 0.0f, 0.0f})[0];
}

// Calls f.template operator()<Mode>() with the warp's mode as a compile-time constant.
template <typename Function>
inline decltype(auto) withWarpMode(WarpMode mode, Function&& f)
{
    switch (mode) {
    case WarpMode::bend: return f.template operator()<WarpMode::bend>();
    case WarpMode::sync: return f.template operator()<WarpMode::sync>();
    case WarpMode::formant: return f.template operator()<WarpMode::formant>();
    case WarpMode::pulseWidth: return f.template operator()<WarpMode::pulseWidth>();
    case WarpMode::squeeze: return f.template operator()<WarpMode::squeeze>();
    case WarpMode::quantize: return f.template operator()<WarpMode::quantize>();
    case WarpMode::off: break;
    }
    return f.template operator()<WarpMode::off>();
}

// The warped phase, 0..1, of a phase 0..1.
inline float warpedPhase(const PhaseWarp& w, float phase)
{
    return withWarpMode(w.mode, [&]<WarpMode Mode>() { return warpPhase<Mode>(w.shape, phase); });
}

// How much a warp raises the highest frequency the cycle's harmonics reach: the harmonic
// limit of a rebuild divides by it so that warped cycles alias no more than plain ones.
inline double warpBrightening(const PhaseWarp& w)
{
    const double a = w.amount;
    switch (w.mode) {
    case WarpMode::bend: return std::exp2(3.0 * a);
    case WarpMode::sync:
    case WarpMode::formant: return 1.0 + 7.0 * a;
    case WarpMode::pulseWidth: return 0.5 / (0.5 - 0.48 * a);
    case WarpMode::squeeze: return 1.0 + 0.15 * 2.0 * kPi * a;
    case WarpMode::quantize:
    case WarpMode::off: break;
    }
    return 1.0;
}

} // namespace zembrik::dsp
