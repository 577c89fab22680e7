// The rack's two test plug-ins (a sine instrument and a gain effect with 128 samples of
// latency), as references the slots load, and ways to set their parameters.
#pragma once

#include "processor/rack/PluginRef.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace racktest {

inline zembrik2::PluginRef sineRef()
{
    return {"Rack Test Sine", ZEMBRIK_RACK_SINE_BUNDLE, "VST3", "Zembrik Tests"};
}

inline zembrik2::PluginRef gainRef()
{
    return {"Rack Test Gain", ZEMBRIK_RACK_GAIN_BUNDLE, "VST3", "Zembrik Tests"};
}

inline juce::AudioProcessorParameter* findParameter(juce::AudioPluginInstance& plugin,
                                                    const juce::String& name)
{
    for (auto* parameter : plugin.getParameters())
        if (parameter->getName(64) == name)
            return parameter;
    return nullptr;
}

// A hosted plug-in takes new parameter values with its next block.
inline void deliverParameters(juce::AudioPluginInstance& plugin)
{
    const int channels = juce::jmax(2, plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels());
    juce::AudioBuffer<float> buffer(channels, 16);
    buffer.clear();
    juce::MidiBuffer midi;
    plugin.processBlock(buffer, midi);
}

inline void setParameter(juce::AudioPluginInstance& plugin, const juce::String& name, float normalised)
{
    if (auto* parameter = findParameter(plugin, name))
        parameter->setValue(normalised);
    deliverParameters(plugin);
}

enum class SineMode { perChannel, global, none };

// The sine instrument's settings: bend mode, range in semitones (1 .. 96), silence, latency.
inline void configureSine(juce::AudioPluginInstance& sine, SineMode mode, int range,
                          bool silent = false, int latency = 0)
{
    if (auto* p = findParameter(sine, "Mode"))
        p->setValue(static_cast<float>(mode) / 2.0f);
    if (auto* p = findParameter(sine, "Range"))
        p->setValue(static_cast<float>(range - 1) / 95.0f);
    if (auto* p = findParameter(sine, "Silent"))
        p->setValue(silent ? 1.0f : 0.0f);
    if (auto* p = findParameter(sine, "Latency"))
        p->setValue(static_cast<float>(latency) / 4096.0f);
    deliverParameters(sine);
}

} // namespace racktest
