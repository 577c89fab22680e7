#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cmath>

namespace zembrik2 {

// Parameter values as the audio side reads them. A host may hand a parameter a value that is
// not a number; such a value never reaches the engine: it reads as the fallback.

inline float finiteOr(float value, float fallback) { return std::isfinite(value) ? value : fallback; }

inline float readValue(const std::atomic<float>* value, float fallback)
{
    return value != nullptr ? finiteOr(value->load(std::memory_order_relaxed), fallback) : fallback;
}

// Sets a parameter to a plain value, kept to its range, notifying the host; an id the tree
// lacks is skipped.
inline void setPlainValue(juce::AudioProcessorValueTreeState& parameters, const juce::String& id, float value)
{
    if (auto* parameter = parameters.getParameter(id))
        parameter->setValueNotifyingHost(parameter->convertTo0to1(value));
}

} // namespace zembrik2
