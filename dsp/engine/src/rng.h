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

// Advances the sequence and returns the new value, 1 .. 2^31 - 2. Inline: voices draw noise
// every sample. The remainder of 48271 x state by 2^31 - 1 is taken by folding the product's
// bits above 2^31 back onto it (2^31 = 1 modulo 2^31 - 1): the product has fewer than 48
// bits, so one fold and one subtraction leave exactly the remainder.
inline uint32_t next(Rng& rng)
{
    const uint64_t product = uint64_t{48271} * rng.state;
    uint64_t folded = (product & kRngModulus) + (product >> 31);
    if (folded >= kRngModulus)
        folded -= kRngModulus;
    rng.state = static_cast<uint32_t>(folded);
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
