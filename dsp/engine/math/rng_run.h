// The noise of the engine's generator: one draw as one channel of white noise, and many draws
// at once for the noise of a run, the same values in the same order as as many calls of next,
// with the generator left where those calls leave it. Draw i + n is draw i times 48271^n
// modulo 2^31 - 1, so n chains of products run side by side instead of one long one.
#pragma once

#include "engine/math/rng.h"

#include <cstddef>
#include <cstdint>

namespace zembrik::dsp {

// One channel of white noise in [-1, 1) from a draw d of the engine's generator:
// 2 (d - 1) / 2^31 - 1 = (d - kNoiseDrawCentre) x kNoiseDrawScale, the integer rounded to
// float once and the power of two applied exactly.
inline constexpr int32_t kNoiseDrawCentre = (int32_t{1} << 30) + 1;
inline constexpr float kNoiseDrawScale = 0x1p-30f;

inline float noiseFromDraw(uint32_t draw)
{
    return static_cast<float>(static_cast<int32_t>(draw) - kNoiseDrawCentre) * kNoiseDrawScale;
}

// out[0 .. count) = noiseFromDraw of count successive next(rng), to the bit, in either build
// (wide_build.h): thirty-two chains side by side, eight to a register in the wide build and
// four in the baseline one.
void drawNoiseRun(Rng& rng, float* out, size_t count);

} // namespace zembrik::dsp
