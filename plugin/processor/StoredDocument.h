// What the plug-in state and the user presets share: reading a stored parameter tree through
// the document guard, whose it is, and making its values fit for the parameters.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstddef>
#include <memory>

namespace zembrik2 {

// The root element of a stored parameter tree (a state's text or a preset file's), parsed once
// the document guard passes it, without the parts of a rack that no reader looks at; nothing
// when the guard refuses it or it does not parse.
std::unique_ptr<juce::XmlElement> parseStoredTree(const char* utf8, size_t bytes);

// True when root is a parameter tree of this instrument (its tag equals the tree's type,
// compared without regard to case).
bool isParameterTreeDocument(const juce::XmlElement& root, const juce::AudioProcessorValueTreeState& parameters);

// Gives every child of a stored tree that holds a parameter's value which is not a finite
// number the default value of that parameter, so that no NaN or infinity reaches a parameter
// when the tree replaces the parameters' state.
void replaceNonFiniteValues(juce::ValueTree& tree, juce::AudioProcessorValueTreeState& parameters);

} // namespace zembrik2
