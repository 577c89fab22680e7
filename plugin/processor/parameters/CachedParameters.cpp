/*
 * Builds the audio thread's table of live values once from the tree. Each value is then read
 * through the finite-value guard, with the parameter's default as the fallback.
 */
#include "processor/parameters/CachedParameters.h"

#include "processor/parameters/ParameterValues.h"

namespace zembrik2 {

// Loads with relaxed order. A null pointer, left for a parameter the tree lacked, or a non-finite
// value gives the fallback.
float CachedValue::get() const { return readValue(value, fallback); }

// Clamps before the cast. On a 1..16 range 16.7 gives 16, and on -2..2 -0.5 truncates to 0.
int CachedValue::whole() const { return static_cast<int>(std::clamp(get(), lowest, highest)); }

CachedParameters cacheParameters(const juce::AudioProcessorValueTreeState& parameters)
{
    CachedParameters cached;
    for (int index = 0; index < parameterCount; ++index) {
        const juce::String id = parameterIdAt(index);
        auto* parameter = parameters.getParameter(id);
        jassert(parameter != nullptr);
        if (parameter == nullptr)
            continue;
        const auto& range = parameter->getNormalisableRange();
        // The default is converted from its 0..1 form back to a plain value to match what the
        // atomic holds.
        cached.values[static_cast<size_t>(index)] = {parameters.getRawParameterValue(id),
                                                     parameter->convertFrom0to1(parameter->getDefaultValue()),
                                                     range.start, range.end};
    }
    return cached;
}

} // namespace zembrik2
