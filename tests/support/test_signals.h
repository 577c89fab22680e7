// Small deterministic test signals shared by the DSP tests.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numbers>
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

// n samples of a sine of `amplitude` at hz, starting at phase 0.
inline std::vector<float> sine(size_t n, double hz, double rate, float amplitude)
{
    std::vector<float> x(n);
    for (size_t i = 0; i < n; ++i)
        x[i] = amplitude * static_cast<float>(std::sin(2.0 * std::numbers::pi * hz * static_cast<double>(i) / rate));
    return x;
}

} // namespace zembrik::test
