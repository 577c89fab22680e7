// Many draws of the engine's generator at once, for the noise of a run: the same values, in
// the same order, as as many calls of next, with the generator left where those calls leave
// it. Draw i + 4 is draw i times 48271^4 modulo 2^31 - 1, so four chains of products run side
// by side instead of one long one.
#pragma once

#include "rng.h"

#include <cstddef>
#include <cstdint>

namespace zembrik::dsp {

inline constexpr uint64_t kRngMultiplier = 48271; // next's

// state x multiplier modulo 2^31 - 1, for a state 1 .. 2^31 - 2 and a multiplier below
// 2^31 that is a power of kRngMultiplier modulo 2^31 - 1. The product has fewer than 62 bits;
// folding its bits above 2^31 back onto it (2^31 = 1 modulo 2^31 - 1) leaves a sum of at most
// 2 (2^31 - 1) that is no multiple of the prime 2^31 - 1 (neither factor is), so one
// subtraction ends it.
inline uint32_t rngTimes(uint64_t multiplier, uint32_t state)
{
    const uint64_t product = multiplier * state;
    uint64_t folded = (product & kRngModulus) + (product >> 31);
    if (folded >= kRngModulus)
        folded -= kRngModulus;
    return static_cast<uint32_t>(folded);
}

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

// One channel of white noise in [-1, 1) from a draw d, as drawNoise gives it:
// 2 (d - 1) / 2^31 - 1 = (d - 1 - 2^30) / 2^30, with the integer rounded to float once
// and the power of two applied exactly.
inline float noiseFromDraw(uint32_t draw)
{
    return static_cast<float>(static_cast<int32_t>(draw) - (int32_t{1} << 30) - 1) * 0x1p-30f;
}

} // namespace zembrik::dsp
