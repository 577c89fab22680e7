/*
 * Finds, creates and sizes buffers for the plug-ins the rack hosts. `addRackFormats` must run
 * first, because `findPluginDescription` and `createPlugin` only see the formats the manager
 * holds. A `PluginRef` becomes a description by scanning its identifier, and that description
 * becomes an instance whose failure comes back as text. `growToFit` sizes a shared buffer ahead of
 * time so the audio thread never has to.
 */
#include "processor/rack/PluginLoading.h"

#include <algorithm>

namespace zembrik2 {

int channelsFor(const juce::AudioPluginInstance& plugin)
{
    // Worked example: 0 inputs and 1 output gives 2 channels, while 4 inputs and 6 outputs gives
    // 6.
    return std::max({2, plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels()});
}

void growToFit(juce::AudioBuffer<float>& buffer, const juce::AudioPluginInstance& plugin, int blockSize)
{
    const int channels = channelsFor(plugin);
    // It resizes only to grow, and never touches either dimension that is already big enough: a
    // 2×512 buffer with a 6-channel plug-in and block 256 becomes 6×512.
    if (channels > buffer.getNumChannels() || blockSize > buffer.getNumSamples())
        buffer.setSize(std::max(channels, buffer.getNumChannels()), std::max(blockSize, buffer.getNumSamples()),
                       false, false, true);
}

void addRackFormats(juce::AudioPluginFormatManager& formats)
{
    formats.addFormat(new juce::VST3PluginFormat());
}

juce::PluginDescription findPluginDescription(juce::AudioPluginFormatManager& formats,
                                              const PluginRef& ref, bool wantInstrument)
{
    juce::PluginDescription description;
    description.name = ref.name;
    description.pluginFormatName = ref.format;
    description.fileOrIdentifier = ref.identifier;

    // Every format with a matching name is scanned, and a later match overwrites an earlier one.
    for (auto* format : formats.getFormats()) {
        if (format->getName() != ref.format)
            continue;
        juce::OwnedArray<juce::PluginDescription> found;
        format->findAllTypesForFile(found, ref.identifier);
        if (found.isEmpty())
            continue;
        // This is the fallback for a bundle whose types are all of the other kind.
        description = *found.getFirst();
        for (auto* candidate : found)
            if (candidate->isInstrument == wantInstrument) {
                description = *candidate;
                break;
            }
    }
    return description;
}

std::unique_ptr<juce::AudioPluginInstance> createPlugin(juce::AudioPluginFormatManager& formats, juce::String& error,
                                                        const juce::PluginDescription& description,
                                                        double rate, int block)
{
    juce::String hostError;
    auto instance = formats.createPluginInstance(description, rate, block, hostError);
    // Clearing `error` first means text from an earlier call never survives a success.
    error = {};
    if (instance == nullptr)
        error = hostError.isNotEmpty() ? hostError : juce::String("could not open it");
    return instance;
}

} // namespace zembrik2
