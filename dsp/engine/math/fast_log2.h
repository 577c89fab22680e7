// log2 without a library call, for values worked out every voice and sample: a table of 1024
// steps across the mantissa and a short series within the step. The mantissa m in [1, 2)
// lies in the step starting at c = 1 + i / 1024; log2 m = log2 c + log2(1 + r) with
// r = m / c - 1 in [0, 1/1024), and the series of log2(1 + r) to r^2 leaves less than 5e-10.
#pragma once

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>

namespace zembrik::dsp {

struct Log2Step {
    double inverse; // 1 / c
    double log2;    // log2 c
};

inline constexpr int kLog2StepBits = 10;

// log2 c for c in [1, 2), as 2 atanh(s) / ln 2 with s = (c - 1) / (c + 1) <= 1/3, summed
// until the terms no longer count: exact to double rounding, and usable at compile time.
constexpr double log2OfStep(double c)
{
    const double s = (c - 1.0) / (c + 1.0);
    const double s2 = s * s;
    double term = s;
    double sum = 0.0;
    for (int k = 1; k < 80; k += 2) {
        sum += term / k;
        term *= s2;
    }
    return 2.0 * sum / std::numbers::ln2;
}

inline constexpr std::array<Log2Step, (1 << kLog2StepBits)> kLog2Steps = [] {
    std::array<Log2Step, (1 << kLog2StepBits)> steps{};
    for (int i = 0; i < (1 << kLog2StepBits); ++i) {
        const double c = 1.0 + static_cast<double>(i) / (1 << kLog2StepBits);
        steps[static_cast<size_t>(i)] = {1.0 / c, log2OfStep(c)};
    }
    return steps;
}();

// log2 of the mantissa of a positive normal double, given by its bits: in [0, 1), 0 for a
// mantissa of exactly 1.
inline double log2Mantissa(uint64_t bits)
{
    constexpr uint64_t mantissaBits = (uint64_t{1} << 52) - 1;
    const Log2Step& step = kLog2Steps[(bits >> (52 - kLog2StepBits)) & ((1 << kLog2StepBits) - 1)];
    const double m = std::bit_cast<double>((bits & mantissaBits) | std::bit_cast<uint64_t>(1.0));
    const double r = m * step.inverse - 1.0;
    // Summed as (log2 c + a1 r) + a2 r^2, so that both halves are worked out side by side.
    constexpr double a1 = std::numbers::log2e;
    constexpr double a2 = -0.5 * std::numbers::log2e;
    return (step.log2 + a1 * r) + a2 * (r * r);
}

// log2 x within 5e-10; zero, negative, subnormal, infinite and NaN x go to the library.
inline double log2Fast(double x)
{
    if (!(x >= std::numeric_limits<double>::min() && x <= std::numeric_limits<double>::max()))
        return std::log2(x);
    const uint64_t bits = std::bit_cast<uint64_t>(x);
    return static_cast<double>(static_cast<int>(bits >> 52) - 1023) + log2Mantissa(bits);
}

} // namespace zembrik::dsp
