/*
 * Two fixed mixers multiply, xor and shift in wrapping 32-bit arithmetic, then map 24 bits of the
 * result to a float.
 */
#include "wt/factory/factory_hash.h"

namespace zembrik::dsp {

// All arithmetic is 32-bit unsigned and wraps.

float hash_unit(uint32_t k, uint32_t s)
{
    uint32_t x = (k * 2654435761u) ^ (s * 40503u + 2654435769u);
    x ^= x >> 15;
    x *= 739982445u;
    x ^= x >> 12;
    x *= 695872825u;
    x ^= x >> 15;
    // The low 24 bits are divided by 2^24 - 1, so 0 maps to 0 and 0xFFFFFF maps to exactly 1.
    return static_cast<float>(x & 0xFFFFFFu) / 16777215.0f;
}

float hash_signed(uint32_t k, uint32_t s)
{
    uint32_t x = (k * 2654435761u) ^ (s + 2654435769u);
    x ^= x >> 13;
    x *= 1540483477u;
    // The value x >> 15 is below 2^17, so the xor stays below 2^24; scaling by 2^-23 gives [0, 2),
    // and subtracting 1 gives [-1, 1).
    return static_cast<float>((x & 0xFFFFFFu) ^ (x >> 15)) * (1.0f / 8388608.0f) - 1.0f;
}

} // namespace zembrik::dsp
