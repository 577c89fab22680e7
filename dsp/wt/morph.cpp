#include "wt/morph.h"

#include "wt/factory/factory_hash.h"
#include "wt/fft.h"

#include <algorithm>
#include <cmath>

namespace zembrik::dsp {

namespace {

constexpr int kTopHarmonic = kSpectrumBins - 1; // 1024

void scaleBin(float* spectrum, int k, float gain)
{
    spectrum[2 * k] *= gain;
    spectrum[2 * k + 1] *= gain;
}

// Harmonics above the corner c = 2^((1 − a)·10) fall with the fourth power of c/k.
void lowPass(float* spectrum, float amount)
{
    const float corner = std::exp2((1.0f - amount) * 10.0f);
    for (int k = 1; k <= kTopHarmonic; ++k) {
        const float kf = static_cast<float>(k);
        if (kf > corner) {
            const float ratio = corner / kf;
            const float square = ratio * ratio;
            scaleBin(spectrum, k, square * square);
        }
    }
}

// Harmonics below the corner c = 2^(a·10) fall with the fourth power of k/c.
void highPass(float* spectrum, float amount)
{
    const float corner = std::exp2(amount * 10.0f);
    for (int k = 1; k <= kTopHarmonic; ++k) {
        const float kf = static_cast<float>(k);
        if (kf < corner) {
            const float ratio = kf / corner;
            const float square = ratio * ratio;
            scaleBin(spectrum, k, square * square);
        }
    }
}

// Moves every harmonic up by `factor` (at least 1): bin k takes the spectrum read at k/factor,
// linearly between neighbouring bins. Bins whose source lies below harmonic 1, DC among them,
// end up empty.
void stretch(float* spectrum, float factor, float* scratch)
{
    std::fill(scratch, scratch + kSpectrumFloats, 0.0f);
    for (int k = 1; k <= kTopHarmonic; ++k) {
        const float source = static_cast<float>(k) / factor;
        const int j = static_cast<int>(source); // factor >= 1: 0 <= source <= 1024
        if (j < 1 || j > kTopHarmonic - 1)
            continue;
        const float t = source - static_cast<float>(j);
        for (int part = 0; part < 2; ++part) {
            const float below = spectrum[2 * j + part];
            const float above = spectrum[2 * j + 2 + part];
            scratch[2 * k + part] = below + t * (above - below);
        }
    }
    std::copy(scratch, scratch + kSpectrumFloats, spectrum);
}

// Averages magnitudes over harmonics k − R..k + R (cut at 1 and 1024) while each harmonic
// keeps its phase; an empty harmonic gets the average at the fixed phase 1.7·k radians.
void smear(float* spectrum, float amount, float* scratch)
{
    // Past 1023 every window spans all harmonics, so the cap changes nothing but keeps a huge
    // amount from overflowing the integer.
    const float reach = 24.0f * amount;
    int radius = reach >= 1024.0f ? 1024 : static_cast<int>(reach);
    if (radius < 2)
        radius = 1;

    // magnitude[k] for k = 1..1024, then the window sums; all magnitudes are taken before any
    // bin changes.
    float* magnitude = scratch;
    float* windowSum = scratch + kSpectrumBins;
    std::fill(scratch, scratch + kSpectrumFloats, 0.0f);
    for (int k = 1; k <= kTopHarmonic; ++k) {
        const float re = spectrum[2 * k];
        const float im = spectrum[2 * k + 1];
        magnitude[k] = std::sqrt(re * re + im * im);
    }
    // Offset by offset rather than bin by bin, so that the inner loop runs over independent
    // bins (and vectorises) while every bin still sums its window from the lowest harmonic up.
    for (int offset = -radius; offset <= radius; ++offset) {
        const int first = std::max(1, 1 - offset);
        const int last = std::min(kTopHarmonic, kTopHarmonic - offset);
        for (int k = first; k <= last; ++k)
            windowSum[k] += magnitude[k + offset];
    }
    for (int k = 1; k <= kTopHarmonic; ++k) {
        const int count = std::min(k + radius, kTopHarmonic) - std::max(k - radius, 1) + 1;
        const float average = windowSum[k] / static_cast<float>(count);
        if (magnitude[k] > 1e-9f) {
            scaleBin(spectrum, k, average / magnitude[k]);
        } else {
            const float phase = 1.7f * static_cast<float>(k);
            spectrum[2 * k] = average * std::cos(phase);
            spectrum[2 * k + 1] = average * std::sin(phase);
        }
    }
}

// A fixed random gain between 1 − a and 1 + a per harmonic.
void randomAmps(float* spectrum, float amount, uint32_t seed)
{
    for (int k = 1; k <= kTopHarmonic; ++k) {
        const float r = hash_unit(static_cast<uint32_t>(k), seed);
        scaleBin(spectrum, k, (1.0f - amount) + 2.0f * amount * r);
    }
}

// A fixed random phase turn of up to a full cycle times a per harmonic; magnitudes stay.
void disperse(float* spectrum, float amount, uint32_t seed)
{
    const uint32_t patternSeed = seed + 7u; // wraps
    for (int k = 1; k <= kTopHarmonic; ++k) {
        const float turn = hash_unit(static_cast<uint32_t>(k), patternSeed) * amount * 6.2831855f;
        const float c = std::cos(turn);
        const float s = std::sin(turn);
        const float re = spectrum[2 * k];
        const float im = spectrum[2 * k + 1];
        spectrum[2 * k] = re * c - im * s;
        spectrum[2 * k + 1] = im * c + re * s;
    }
}

} // namespace

void morph_spectrum(float* spectrum, std::size_t length, int mode, float amount, uint32_t seed,
                    float* scratch)
{
    // A non-finite amount would turn the cycle into NaNs (or an undefined float-to-int
    // conversion in Stretch and Smear); it counts as no morph at all.
    if (length < static_cast<std::size_t>(kSpectrumFloats) || !(amount > 0.0005f) || !std::isfinite(amount))
        return;
    switch (mode) {
    case morphLowPass: lowPass(spectrum, amount); break;
    case morphHighPass: highPass(spectrum, amount); break;
    case morphFormScale: stretch(spectrum, 1.0f + 3.0f * amount, scratch); break;
    case morphStretch: stretch(spectrum, 1.0f + amount, scratch); break;
    case morphSmear: smear(spectrum, amount, scratch); break;
    case morphRandomAmps: randomAmps(spectrum, amount, seed); break;
    case morphDisperse: disperse(spectrum, amount, seed); break;
    default: break; // Off, or a value the engine never passes
    }
}

} // namespace zembrik::dsp
