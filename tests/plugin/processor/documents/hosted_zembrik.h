// The built Zembrik.vst3 bundle, loaded the way a host loads it, through JUCE's VST3 hosting.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace zembrik::test {

// An instance of the bundle prepared for 48 kHz and 512 samples, or nothing when it does not load.
inline std::unique_ptr<juce::AudioPluginInstance> hostedZembrik(juce::VST3PluginFormat& format)
{
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile(types, ZEMBRIK_VST3_BUNDLE);
    if (types.size() != 1)
        return nullptr;
    juce::String error;
    auto instance = format.createInstanceFromDescription(*types[0], 48000.0, 512, error);
    if (instance != nullptr)
        instance->prepareToPlay(48000.0, 512);
    return instance;
}

} // namespace zembrik::test
