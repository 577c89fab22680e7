/*
 * Builds 2048-sample cycles by summing sines directly, and supplies the weights and basic cycles
 * that the recipes combine. basicSeries fills a 512-entry partial list from an amplitude function,
 * and additive_cycle then renders it sample by sample in ascending harmonic order. normalize_peak
 * rescales a finished cycle in place, so it runs after rendering.
 */
#include "wt/factory/factory_helpers.h"

#include "common/math_constants.h"

#include <cmath>

namespace zembrik::dsp {
namespace {

constexpr float kCycleStep = 1.0f / 2048.0f;  // 2^-11: one sample as a fraction of the cycle
constexpr int kBasicHarmonics = 512;          // half the periods a 2048-sample cycle can hold
// With this floor, an all-zero cycle is divided by 0.000001 and stays zero, instead of becoming
// 0/0 = NaN.
constexpr float kPeakFloor = 0.000001f;

PartialList basicSeries(float (*amplitude)(int k))
{
    // The list is sized to 512 entries, so harmonic(partials, k) stays in range for every k up to
    // 512.
    PartialList partials(kBasicHarmonics);
    for (int k = 1; k <= kBasicHarmonics; ++k)
        harmonic(partials, k).amplitude = amplitude(k);
    return partials;
}

} // namespace

Cycle additive_cycle(std::span<const Partial> partials)
{
    Cycle cycle(kCycleLength, 0.0f);
    for (std::size_t i = 0; i < partials.size(); ++i) {
        const float amplitude = partials[i].amplitude;
        // Skipping a silent partial saves a full 2048-sample pass; for example, every even
        // harmonic of square_cycle is skipped.
        if (amplitude == 0.0f)
            continue;
        const int k = static_cast<int>(i) + 1;
        const float phase = partials[i].phase;
        for (int n = 0; n < kCycleLength; ++n) {
            // n * k is at most 2047 * 512, exact both as an integer and as a float.
            const float theta = (static_cast<float>(n * k) * kCycleStep + phase) * kTwoPiFloat;
            cycle[static_cast<std::size_t>(n)] = cycle[static_cast<std::size_t>(n)] + amplitude * std::sin(theta);
        }
    }
    return cycle;
}

void normalize_peak(std::span<float> cycle)
{
    float peak = kPeakFloor;
    for (float sample : cycle) {
        const float magnitude = std::fabs(sample);
        if (magnitude > peak)  // false for NaN, which therefore never sets the peak
            peak = magnitude;
    }
    for (float& sample : cycle)
        sample = sample / peak;
}

float rolloff(int k, float c)
{
    // Worked values: at k = c the weight is 1 / (1 + 1) = 0.5, and at k = 2c it is 1 / (4 + 1) =
    // 0.2.
    const float ratio = static_cast<float>(k) / c;
    return 1.0f / (ratio * ratio + 1.0f);
}

float formant_gain(float x, float F)
{
    // The width grows with the centre: F = 700 gives 0.1 * 700 + 80 = 150 Hz.
    const float width = 0.1f * F + 80.0f;
    const float offset = x - F;
    return std::exp(-0.5f * offset * offset / (width * width));
}

float formant_amplitude(int k, float F1, float F2, float F3)
{
    const float kf = static_cast<float>(k);
    // For example, harmonic 5 of the 110 Hz voice sits at 550 Hz.
    const float x = 110.0f * kf;
    const float g1 = formant_gain(x, F1);
    const float g2 = formant_gain(x, F2);
    const float g3 = formant_gain(x, F3);
    return ((0.6f * g2 + g1 + 0.3f * g3) / kf) * 4.0f + 0.02f / kf;
}

Cycle sine_cycle()
{
    Cycle cycle(kCycleLength);
    for (std::size_t n = 0; n < kCycleLength; ++n)
        cycle[n] = std::sin((static_cast<float>(n) * kCycleStep) * kTwoPiFloat);
    return cycle;
}

Cycle saw_cycle()
{
    return additive_cycle(basicSeries([](int k) { return saw_sign(k) / static_cast<float>(k); }));
}

Cycle square_cycle()
{
    return additive_cycle(
        basicSeries([](int k) { return k % 2 == 1 ? 1.0f / static_cast<float>(k) : 0.0f; }));
}

Cycle pulse_cycle(float w)
{
    PartialList partials(kBasicHarmonics);
    for (int k = 1; k <= kBasicHarmonics; ++k) {
        const float kf = static_cast<float>(k);
        // This amplitude is 2 sin(pi k w) / k; at w = 0.5, the odd harmonics get magnitude 2 / k
        // and the even ones come out near zero.
        harmonic(partials, k).amplitude = 2.0f * std::sin((kf * kPiFloat) * w) / kf;
        // The phase 0.25 turns each sine into a cosine, and the shift of k * w / 2 cycles places
        // the pulse from phase 0 to w.
        harmonic(partials, k).phase = 0.25f - kf * (0.5f * w);
    }
    return additive_cycle(partials);
}

Cycle interpolate_cycles(const Cycle& a, const Cycle& b, float x)
{
    Cycle cycle(a.size());
    // The output length comes from a, so b must hold at least a.size() samples.
    for (std::size_t n = 0; n < a.size(); ++n)
        cycle[n] = (b[n] - a[n]) * x + a[n];
    return cycle;
}

} // namespace zembrik::dsp
