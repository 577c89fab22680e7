#pragma once

#include "processor/rack/PluginRef.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace zembrik2 {

// Hosted plug-ins are never prepared for blocks shorter than this.
inline constexpr int minimumBlockSize = 16;

// Registers the only format the rack hosts.
void addRackFormats(juce::AudioPluginFormatManager& formats);

// The description of the plug-in `ref` names: the first one found at its identifier, or,
// when the bundle holds several, the first of the wanted kind (instrument or effect).
// Falls back to a description made from the reference alone when nothing is found.
juce::PluginDescription findPluginDescription(juce::AudioPluginFormatManager& formats,
                                              const PluginRef& ref, bool wantInstrument);

// Grows `buffer` (never shrinks it) to `blockSize` samples of every channel `plugin` reads or
// writes, two at least. Called where the audio thread cannot be using the buffer, so that
// the audio thread finds it large enough and never allocates.
void growToFit(juce::AudioBuffer<float>& buffer, const juce::AudioPluginInstance& plugin, int blockSize);

// The channels a hosted plug-in is given: every input and output channel, two at least.
int channelsFor(const juce::AudioPluginInstance& plugin);

// Creates an instance synchronously. `error` is empty on success; otherwise it holds the hosting
// layer's text, or "could not open it" when it gave none, and no instance is returned.
std::unique_ptr<juce::AudioPluginInstance> createPlugin(juce::AudioPluginFormatManager& formats, juce::String& error,
                                                        const juce::PluginDescription& description,
                                                        double rate, int block);

} // namespace zembrik2
