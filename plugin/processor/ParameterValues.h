#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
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

// The value truncated toward zero and kept within lo..hi.
inline int readInt(const std::atomic<float>* value, int lo, int hi)
{
    const float v = std::clamp(readValue(value, static_cast<float>(lo)), static_cast<float>(lo), static_cast<float>(hi));
    return static_cast<int>(v);
}

inline bool readSwitch(const std::atomic<float>* value) { return readValue(value, 0.0f) > 0.5f; }

inline int readKey(const juce::AudioProcessorValueTreeState& parameters)
{
    return readInt(parameters.getRawParameterValue("key"), 0, 11);
}

inline int readOctave(const juce::AudioProcessorValueTreeState& parameters)
{
    return readInt(parameters.getRawParameterValue("octave"), -2, 2);
}

inline bool readMinor(const juce::AudioProcessorValueTreeState& parameters)
{
    return readSwitch(parameters.getRawParameterValue("minor"));
}

} // namespace zembrik2
