#pragma once

#include "processor/parameters/ParameterTable.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>

namespace zembrik2 {

// One parameter's live value, looked up once. A value that is not a finite number (a host
// may send one) reads as the parameter's default.
struct CachedValue {
    const std::atomic<float>* value = nullptr;
    float fallback = 0.0f;
    float lowest = 0.0f;
    float highest = 0.0f;

    float get() const;
    int whole() const; // truncated toward zero, kept within the parameter's range
    bool on() const { return get() > 0.5f; }
};

// Every parameter's live value in the host's order, for the audio thread: a parameter named
// in code is found when compiling (`cached["glide"].get()`), never by name while playing.
struct CachedParameters {
    std::array<CachedValue, parameterCount> values;

    const CachedValue& operator[](ParameterId parameter) const
    {
        return values[static_cast<size_t>(parameter.index)];
    }
};

// Looks every parameter of the table up in the tree, which must hold them all.
CachedParameters cacheParameters(const juce::AudioProcessorValueTreeState& parameters);

} // namespace zembrik2
