// Small deterministic test signals shared by the DSP tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zembrik::test {

// A reproducible white-noise burst in [-1, 1) from a linear congruential sequence.
inline std::vector<float> noise(size_t n, uint32_t seed)
{
    std::vector<float> x(n);
    for (float& v : x) {
        seed = seed * 1664525u + 1013904223u;
        v = static_cast<float>(seed >> 8) / 8388608.0f - 1.0f;
    }
    return x;
}

} // namespace zembrik::test
