/*
 * Works out what each component does to a group's one-cycle waveform at one table position.
 * applyComponent picks the two keyframes around the position with chooseKeyframes and wraps them,
 * with the blend fraction, in a Blend. It then dispatches on the component type: a source
 * overwrites the wave and a modifier changes it in place. Numeric keys are blended through
 * keyframe_value, with a per-call fallback for keyframes that lack the key. Line Source pull and
 * Frequency Filter share the caller's CycleFft, going to the spectrum and back through only the
 * wave's data pointer.
 */
#include "wt/import/vital_components.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "common/math_constants.h"
#include "wt/import/vital_values.h"

namespace zembrik::dsp {
namespace {

// Holds references into the component's keyframes, so it must not outlive them; t of 0 gives a
// alone and 1 gives b alone.
struct Blend {
    const VitalKeyframe& a;
    const VitalKeyframe& b;
    float t;

    float value(KeyframeNumber key, float fallback) const { return keyframe_value(a, b, t, key, fallback); }
    float lerp(float from, float to) const { return from + (to - from) * t; }
};

// Samples past the end of a shorter "wave_data" read as silence, so keyframes of different lengths
// still blend sample by sample.
float sampleOrZero(const std::vector<float>& samples, std::size_t i)
{
    return i < samples.size() ? samples[i] : 0.0f;
}

void waveSource(const Blend& k, std::span<float> wave)
{
    // With t 0.25, a sample 0.4 in a and 0.8 in b becomes 0.5.
    for (std::size_t i = 0; i < wave.size(); ++i)
        wave[i] = k.lerp(sampleOrZero(k.a.waveData, i), sampleOrZero(k.b.waveData, i));
}

// Smooths a waveform by damping harmonic k by e^(−k·pull/96).
void pullTowardsSine(float pull, std::span<float> wave, CycleFft& fft)
{
    // The spectrum holds interleaved real and imaginary pairs, with harmonic k at floats 2k and
    // 2k+1.
    std::vector<float> spectrum(kSpectrumFloats);
    fft_forward(fft, wave.data(), spectrum.data());
    // Starting at 1 leaves bin 0, the offset, undamped; with pull 96 harmonic 1 keeps e^-1 ≈ 0.37
    // and harmonic 2 keeps about 0.14.
    for (int k = 1; k < kSpectrumBins; ++k) {
        const float gain = std::exp(-static_cast<float>(k) * pull / 96.0f);
        spectrum[static_cast<std::size_t>(2 * k)] *= gain;
        spectrum[static_cast<std::size_t>(2 * k + 1)] *= gain;
    }
    fft_inverse(fft, spectrum.data(), wave.data());
}

// A closed line drawing over one cycle, each segment bent by the power of its first point.
void lineSource(const Blend& k, std::span<float> wave, CycleFft& fft)
{
    // Cleared first so every early return leaves silence rather than the previous wave.
    std::fill(wave.begin(), wave.end(), 0.0f);
    if (!k.a.hasPoints || !k.b.hasPoints)
        return;
    // Only complete (x, y) pairs present in both keyframes are drawn; a trailing odd value is
    // dropped.
    const std::size_t n = std::min(k.a.points.size() / 2, k.b.points.size() / 2);
    if (n == 0)
        return;

    // One extra slot holds the point that closes the loop; a missing power stays 0, a straight
    // segment.
    std::vector<float> x(n + 1), y(n + 1), power(n + 1, 0.0f);
    const bool powers = k.a.hasPowers && k.b.hasPowers;
    for (std::size_t i = 0; i < n; ++i) {
        x[i] = k.lerp(k.a.points[2 * i], k.b.points[2 * i]);
        y[i] = k.lerp(k.a.points[2 * i + 1], k.b.points[2 * i + 1]);
        if (powers && i < k.a.powers.size() && i < k.b.powers.size())
            power[i] = k.lerp(k.a.powers[i], k.b.powers[i]);
    }
    // The closing point repeats the first one a cycle later, so the last segment wraps back to the
    // start.
    x[n] = x[0] + 1.0f;
    y[n] = y[0];
    power[n] = power[0];

    // The segment of u starts at the point before the first of x[1..n-1] that lies beyond
    // u. The points need not be sorted, so search the running maximum of x (NaN never lies
    // beyond anything): it passes u exactly where the first such point stands, and being
    // sorted it is searched in log2(n) steps instead of n.
    std::vector<float> reach(n, -std::numeric_limits<float>::infinity());
    for (std::size_t m = 1; m < n; ++m)
        reach[m] = std::isnan(x[m]) ? reach[m - 1] : std::max(reach[m - 1], x[m]);

    for (std::size_t s = 0; s < wave.size(); ++s) {
        // u runs over 0..1; samples before the first point belong to the wrapping segment, so they
        // move up by a cycle.
        float u = static_cast<float>(s) / kCycleLength;
        if (u < x[0])
            u += 1.0f;
        // j is one before the first reach above u, so it lies in 0..n-1 and j+1 is valid; with x =
        // 0, 0.5, u 0.3 gives j 0, and u 0.7 finds nothing, giving j 1 and the segment 0.5..1.0.
        const auto beyond = std::upper_bound(reach.begin() + 1, reach.end(), u);
        const std::size_t j = static_cast<std::size_t>(beyond - reach.begin()) - 1;
        const float d = x[j + 1] - x[j];
        // Zero, negative or tiny widths jump to the segment's end value; the clamp keeps g in 0..1
        // when unsorted points put u outside the segment.
        float g = d <= 0.000001f ? 1.0f : std::clamp((u - x[j]) / d, 0.0f, 1.0f);
        // Powers near zero stay linear, which avoids dividing by exp(p) - 1 near zero; with power
        // 2 and g 0.5, g becomes (e - 1)/(e² - 1) ≈ 0.27.
        if (std::fabs(power[j]) >= 0.01f)
            g = (std::exp(g * power[j]) - 1.0f) / (std::exp(power[j]) - 1.0f);
        wave[s] = y[j] + (y[j + 1] - y[j]) * g;
    }

    // Applied after the drawing, so the pull smooths the whole line.
    const float pull = k.value(KeyframeNumber::pullPower, 0.0f);
    if (pull > 0.01f)
        pullTowardsSine(pull, wave, fft);
}

// A window of the component's audio, read at a size and start that move with the keyframes,
// with its ends faded.
void audioFileSource(const VitalComponent& component, const Blend& k, std::span<float> wave)
{
    const std::vector<float>& audio = component.audio;
    std::fill(wave.begin(), wave.end(), 0.0f);
    if (audio.empty())
        return;
    const std::int64_t last = static_cast<std::int64_t>(audio.size()) - 1;
    // The window is at least 16 samples; the component's "window_size" is the fallback for
    // keyframes without their own.
    const float size = std::max(k.value(KeyframeNumber::windowSize, component.windowSize), 16.0f);
    const float start = k.value(KeyframeNumber::startPosition, 0.0f);
    const float fade = std::clamp(k.value(KeyframeNumber::windowFade, 1.0f), 0.0f, 1.0f);

    for (std::size_t i = 0; i < wave.size(); ++i) {
        const float u = static_cast<float>(i) / kCycleLength;
        // With size 2048 and start 100, u 0.5 reads audio position 1124.
        const double pos = static_cast<double>(u) * size + start;
        // The index is clamped into the audio, so windows running past either end repeat the edge
        // sample.
        const std::int64_t i0 = std::clamp<std::int64_t>(saturatingInt32(pos), 0, last);
        // At the last sample i1 equals i0, so the step is 0.
        const std::int64_t i1 = std::min(i0 + 1, last);
        const float step = audio[static_cast<std::size_t>(i1)] - audio[static_cast<std::size_t>(i0)];
        float v = static_cast<float>(audio[static_cast<std::size_t>(i0)] + step * (pos - static_cast<double>(i0)));
        if (fade > 0.001f) {
            // fade is the fraction of the cycle faded, half at each end; fade 1 gives h 0.5, a
            // raised cosine over the whole cycle.
            const float h = fade / 2.0f;
            if (u < h)
                v *= 0.5f - 0.5f * std::cos(u * kPiFloat / h);
            else if (u > 1.0f - h)
                v *= 0.5f - 0.5f * std::cos((1.0f - u) * kPiFloat / h);
        }
        wave[i] = v;
    }
}

// Maps r in 0..1 to a gain: 0 is a raised cosine, 1 a quarter sine, 2 linear, and any other value
// a step that is 1 except at r 0.
float windowShape(std::int64_t shape, float r)
{
    switch (shape) {
    case 0: return 0.5f - 0.5f * std::cos(r * kPiFloat);
    case 1: return std::sin(r * kPiFloat / 2.0f);
    case 2: return r;
    default: return r > 0.0f ? 1.0f : 0.0f;
    }
}

void waveWindow(const VitalComponent& component, const Blend& k, std::span<float> wave)
{
    // Fractions of the cycle: below left the gain rises from 0, above right it falls to 0 at the
    // end.
    const float left = k.value(KeyframeNumber::leftPosition, 0.0f);
    const float right = k.value(KeyframeNumber::rightPosition, 1.0f);
    for (std::size_t i = 0; i < wave.size(); ++i) {
        const float u = static_cast<float>(i) / kCycleLength;
        float r = 1.0f;
        // The thresholds skip an edge that sits at the cycle's end, which also keeps u / left and
        // 1 - right from dividing by zero.
        if (left > 0.0001f && u < left)
            r = windowShape(component.windowShape, std::min(1.0f, u / left));
        else if (right < 0.9999f && u > right)
            r = windowShape(component.windowShape, std::clamp((1.0f - u) / (1.0f - right), 0.0f, 1.0f));
        wave[i] *= r;
    }
}

// The gain of harmonic k under the filter's style.
float filterGain(std::int64_t style, float k, float cutoff, float shape)
{
    // shape 0..1 gives a slope exponent of 0.5..12.5; cutoff 128 and shape 0.5 pass harmonic 256
    // at 0.5^6.5 ≈ 0.011.
    const float exponent = 12.0f * shape + 0.5f;
    // At least 1, so the band pass and comb stay finite for cutoffs below one harmonic.
    const float centre = std::max(cutoff, 1.0f);
    switch (style) {
    case 0:  // low pass
        return k <= cutoff ? 1.0f : std::pow(cutoff / k, exponent);
    case 1: {  // band pass around the cutoff, a Gaussian in octaves
        // The band is 2 octaves wide (one sigma) at shape 0 and narrows to 0.2 at shape 1.
        const float sigma = (1.0f - shape) * 1.8f + 0.2f;
        const float octaves = std::log2(k / centre);
        return std::exp(-0.5f * octaves * octaves / (sigma * sigma));
    }
    case 2:  // high pass
        return k >= cutoff ? 1.0f : std::pow(k / cutoff, exponent);
    default: {  // comb
        const float ripple = 4.0f * shape + 1.0f;
        return 0.5f + 0.5f * std::cos(k * kPiFloat / centre * ripple);
    }
    }
}

void frequencyFilter(const VitalComponent& component, const Blend& k, std::span<float> wave, CycleFft& fft)
{
    // The key is in octaves: the default 7 puts the cutoff at harmonic 128.
    const float cutoff = std::exp2(k.value(KeyframeNumber::cutoff, 7.0f));
    const float shape = k.value(KeyframeNumber::shape, 0.5f);
    std::vector<float> spectrum(kSpectrumFloats);
    fft_forward(fft, wave.data(), spectrum.data());
    // Bin 0 is left as it is, so the offset passes every style.
    for (int bin = 1; bin < kSpectrumBins; ++bin) {
        const float gain = filterGain(component.style, static_cast<float>(bin), cutoff, shape);
        spectrum[static_cast<std::size_t>(2 * bin)] *= gain;
        spectrum[static_cast<std::size_t>(2 * bin + 1)] *= gain;
    }
    fft_inverse(fft, spectrum.data(), wave.data());

    if (component.normalize) {
        // The floor keeps a silent wave from dividing by zero; otherwise the largest magnitude
        // becomes 1.
        float peak = 0.000001f;
        for (float v : wave)
            peak = std::max(peak, std::fabs(v));
        for (float& v : wave)
            v /= peak;
    }
}

// Limits how fast the waveform may rise and fall per sample. The cycle repeats, so the pass
// that writes starts from where a first pass over the cycle ended.
void slewLimiter(const Blend& k, std::span<float> wave)
{
    // Turns a run-rise into the largest step per sample, 16 / (runRise × kCycleLength); 0, which
    // is also the value of a missing key, means no limit.
    const auto stepLimit = [](float runRise) {
        return runRise > 0.0001f ? (2.0f / (runRise * kCycleLength)) * 8.0f : 1000000000.0f;
    };
    const float up = stepLimit(k.value(KeyframeNumber::slewUpRunRise, 0.0f));
    const float down = stepLimit(k.value(KeyframeNumber::slewDownRunRise, 0.0f));
    const auto follow = [&](float y, float target) {
        // The output falls by at most down and rises by at most up towards the target.
        return target < y - down ? y - down : std::min(y + up, target);
    };
    // This pass only finds the state at the cycle's end; its output is discarded.
    float y = wave[0];
    for (float v : wave)
        y = follow(y, v);
    for (float& v : wave)
        v = y = follow(y, v);
}

void waveFolder(const Blend& k, std::span<float> wave)
{
    // Boost 1 maps ±1 to ±1 through sin(π/2); larger boosts fold peaks back down.
    const float gain = k.value(KeyframeNumber::foldBoost, 1.0f) * kHalfPiFloat;
    for (float& v : wave)
        v = std::sin(v * gain);
}

} // namespace

// Every keyframe is checked and the last one that qualifies wins; for positions 0, 128, 256 and
// position 64 this gives a 0, b 1, t 0.5, and before all keyframes it gives a 0, b 0, t 0.
KeyframeChoice chooseKeyframes(const std::vector<VitalKeyframe>& keyframes, float position)
{
    KeyframeChoice choice;
    for (std::size_t k = 0; k < keyframes.size(); ++k) {
        const float at = keyframes[k].position;
        if (std::isnan(at) || position < at)
            continue;
        choice.a = k;
        choice.b = k;
        choice.t = 0.0f;
        if (k + 1 < keyframes.size()) {
            choice.b = k + 1;
            const float next = keyframes[k + 1].position;
            // q is used only when the next keyframe lies after this one; an equal or NaN next
            // position leaves t at 0, so a applies alone.
            const float q = (position - at) / (next - at);
            if (next > at && q >= 0.0f)
                choice.t = std::min(q, 1.0f);
        }
    }
    return choice;
}

float keyframe_value(const VitalKeyframe& a, const VitalKeyframe& b, float t, KeyframeNumber key, float fallback)
{
    const auto index = static_cast<std::size_t>(key);
    // For cutoff with fallback 7, a keyframe without it and one holding 9 blend at t 0.5 to 8.
    const float va = a.present[index] ? a.numbers[index] : fallback;
    const float vb = b.present[index] ? b.numbers[index] : fallback;
    return va + (vb - va) * t;
}

void applyComponent(const VitalComponent& component, float position, std::span<float> wave, CycleFft& fft)
{
    // The keyframes are never empty, so both indexes are valid.
    const KeyframeChoice choice = chooseKeyframes(component.keyframes, position);
    const Blend k{component.keyframes[choice.a], component.keyframes[choice.b], choice.t};
    switch (component.type) {
    case ComponentType::waveSource: waveSource(k, wave); break;
    case ComponentType::lineSource: lineSource(k, wave, fft); break;
    case ComponentType::audioFileSource: audioFileSource(component, k, wave); break;
    case ComponentType::waveWindow: waveWindow(component, k, wave); break;
    case ComponentType::frequencyFilter: frequencyFilter(component, k, wave, fft); break;
    case ComponentType::slewLimiter: slewLimiter(k, wave); break;
    case ComponentType::waveFolder: waveFolder(k, wave); break;
    // These types are dropped when the table is described, so this case only leaves the wave as it
    // is.
    case ComponentType::phaseShift:
    case ComponentType::waveWarp: break;
    }
}

} // namespace zembrik::dsp
