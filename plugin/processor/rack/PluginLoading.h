#pragma once

#include "PluginRef.h"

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

// Creates an instance synchronously; on failure returns null and sets `error` to the hosting
// layer's text, or "could not open it" when it gave none.
std::unique_ptr<juce::AudioPluginInstance> createPlugin(juce::AudioPluginFormatManager& formats,
                                                        const juce::PluginDescription& description,
                                                        double rate, int block,
                                                        juce::String& error);

} // namespace zembrik2
