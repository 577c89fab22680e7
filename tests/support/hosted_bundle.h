// A VST3 bundle loaded the way a host loads it, through JUCE's VST3 hosting.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace zembrik::test {

// The bundle's one plug-in prepared for a rate and a block size, or nothing when it does not load.
inline std::unique_ptr<juce::AudioPluginInstance> hostedBundle(juce::VST3PluginFormat& format, const juce::String& bundle,
                                                               double sampleRate, int blockSize)
{
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile(types, bundle);
    if (types.size() != 1)
        return nullptr;
    juce::String error;
    auto instance = format.createInstanceFromDescription(*types[0], sampleRate, blockSize, error);
    if (instance != nullptr)
        instance->prepareToPlay(sampleRate, blockSize);
    return instance;
}

} // namespace zembrik::test
