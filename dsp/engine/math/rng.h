// The engine's one source of random numbers: a Lehmer (minimal standard, multiplier 48271)
// generator, so everything random in the engine is reproducible from its seed.
#pragma once

#include <cstdint>

namespace zembrik::dsp {

inline constexpr uint32_t kRngModulus = 2147483647;   // 2^31 - 1
inline constexpr uint32_t kRngRange = 2147483646;     // values the sequence takes: 1 .. 2^31 - 2
inline constexpr uint32_t kRngEngineSeed = 1234;

struct Rng {
    uint32_t state = kRngEngineSeed;  // the last value of the sequence, 1 .. 2^31 - 2
};

inline constexpr uint64_t kRngMultiplier = 48271;

// state x multiplier modulo 2^31 - 1, for a state 1 .. 2^31 - 2 and a multiplier below 2^31
// that is a power of kRngMultiplier modulo 2^31 - 1. The product has fewer than 62 bits;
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

// Advances the sequence and returns the new value, 1 .. 2^31 - 2. Inline: voices draw noise
// every sample.
inline uint32_t next(Rng& rng)
{
    rng.state = rngTimes(kRngMultiplier, rng.state);
    return rng.state;
}

// Uniform double in [0, 1) from two steps (the first gives the low digit).
double unit(Rng& rng);

// The value unit returns for the draws first and second (each 1 .. 2^31 - 2).
double unitFromDraws(uint32_t first, uint32_t second);

// Uniform float in [0, 1) from one step.
float fraction31(Rng& rng);

// w random bits (1 <= w <= 32, clamped) assembled from as many draws as needed; draws
// beyond an exact power-of-two range are rejected so that every bit pattern is equally
// likely. Rejected draws still advance the state.
uint32_t bits(Rng& rng, int w);

// Uniform integer in [0, count): the fewest bits that cover count, redrawn while the
// result is too large. A count below 2 gives 0 without drawing.
uint32_t uniformBelow(Rng& rng, uint32_t count);

} // namespace zembrik::dsp
