// The end of the audio callback: the guard against non-finite samples, the output gain and
// the published peaks.
#include "processor/Zembrik2Processor.h"

#include <algorithm>
#include <cmath>

namespace zembrik2 {

namespace {

// Output settings at or below this give a gain of exactly zero instead of the tiny power of ten
// they would compute to.
constexpr float silenceDecibels = -59.95f;

// Raises the shared peak without ever lowering it. On failure, compare_exchange_weak reloads
// stored, so the loop ends once a value at least as large is in place.
void storeIfLarger(std::atomic<float>& peak, float value)
{
    float stored = peak.load();
    while (value > stored && !peak.compare_exchange_weak(stored, value)) {
    }
}

} // namespace

void Zembrik2Processor::guardAgainstNonFiniteOutput(float* left, float* right, int numSamples)
{
    bool finite = true;
    for (int i = 0; i < numSamples && finite; ++i)
        finite = std::isfinite(left[i]) && std::isfinite(right[i]);
    if (finite)
        return;

    // A single bad sample silences the whole block, and both the engine and the effects are reset,
    // so the next block starts from reset state.
    std::fill(left, left + numSamples, 0.0f);
    std::fill(right, right + numSamples, 0.0f);
    engine_reset(engine);
    effects.setSampleRate(currentRate);
    if (!std::isfinite(effects.reverbAmount))
        effects.reverbAmount = cached["space"].get();
}

void Zembrik2Processor::applyOutputGain(float* left, float* right, int numSamples)
{
    const float decibels = cached["output"].get();
    // For example, -6 dB gives 10^(-0.3), about 0.501.
    const float target = decibels <= silenceDecibels ? 0.0f : std::pow(10.0f, decibels / 20.0f);
    if (target == 1.0f && outputGain == 1.0f)
        return;
    // Ramps linearly from last block's gain and ends on target at the last sample. From 1.0 to 0.5
    // over 4 samples, the gains are 0.875, 0.75, 0.625 and 0.5.
    const float step = (target - outputGain) / static_cast<float>(std::max(1, numSamples));
    float gain = outputGain;
    for (int i = 0; i < numSamples; ++i) {
        gain += step;
        left[i] *= gain;
        right[i] *= gain;
    }
    outputGain = target;
}

void Zembrik2Processor::publishOutput(const float* left, const float* right, int numSamples)
{
    float peakLeft = 0.0f, peakRight = 0.0f;
    for (int i = 0; i < numSamples; ++i) {
        peakLeft = std::max(peakLeft, std::abs(left[i]));
        peakRight = std::max(peakRight, std::abs(right[i]));
    }
    idleSleep.heard(peakLeft, peakRight, numSamples, currentRate);
    storeIfLarger(readouts.outputPeak[0], peakLeft);
    storeIfLarger(readouts.outputPeak[1], peakRight);
}

} // namespace zembrik2
