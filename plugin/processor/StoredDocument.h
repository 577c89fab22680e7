// What the plug-in state and the user presets share: how large a stored document may be,
// whose it is, and making its values fit for the parameters.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>

namespace zembrik2 {

// Largest state block or preset file that is read at all. The parameter tree takes a few tens
// of kilobytes; the rest of a state is the hosted plug-ins' own states, which a restore does
// not reload anyway.
inline constexpr int64_t maxStoredDocumentBytes = 8 * 1024 * 1024;

// True when root is a parameter tree of this instrument (its tag equals the tree's type,
// compared without regard to case).
bool isParameterTreeDocument(const juce::XmlElement& root, const juce::AudioProcessorValueTreeState& parameters);

// Gives every child of a stored tree that holds a parameter's value which is not a finite
// number the default value of that parameter, so that no NaN or infinity reaches a parameter
// when the tree replaces the parameters' state.
void replaceNonFiniteValues(juce::ValueTree& tree, juce::AudioProcessorValueTreeState& parameters);

} // namespace zembrik2
