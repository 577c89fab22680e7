// Many draws of the engine's generator at once, for the noise of a run: the same values, in
// the same order, as as many calls of next, with the generator left where those calls leave
// it. Draw i + n is draw i times 48271^n modulo 2^31 - 1, so n chains of products run side by
// side instead of one long one.
#pragma once

#include "rng.h"

#include <cstddef>
#include <cstdint>

namespace zembrik::dsp {

inline constexpr uint64_t kRngMultiplier4 = kRngMultiplier * kRngMultiplier % kRngModulus *
                                            kRngMultiplier % kRngModulus * kRngMultiplier % kRngModulus;

// out[0 .. count) = count successive next(rng).
inline void drawMany(Rng& rng, uint32_t* out, size_t count)
{
    if (count < 8) {
        for (size_t i = 0; i < count; ++i)
            out[i] = next(rng);
        return;
    }
    uint32_t lane[4];
    for (uint32_t& value : lane)
        value = next(rng);
    size_t i = 0;
    for (; i + 4 <= count; i += 4)
        for (int j = 0; j < 4; ++j) {
            out[i + j] = lane[j];
            lane[j] = rngTimes(kRngMultiplier4, lane[j]);
        }
    for (int j = 0; i < count; ++i, ++j)
        out[i] = lane[j];
    rng.state = out[count - 1];
}

// out[0 .. count) = noiseFromDraw of count successive next(rng), to the bit, in either build
// (wide_build.h): thirty-two chains side by side, eight to a register in the wide build and
// four in the baseline one.
void drawNoiseRun(Rng& rng, float* out, size_t count);

} // namespace zembrik::dsp
