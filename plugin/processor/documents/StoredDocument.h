// What the plug-in state and the user presets share: reading a stored parameter tree through
// the document guard, whose it is, and making its values fit for the parameters, so that what
// plays after a restore is what the next save writes.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstddef>
#include <memory>

namespace zembrik2 {

// The root element of a stored parameter tree (a state's text or a preset file's), parsed once
// the document guard passes it, without the parts of a rack that no reader looks at; nothing
// when the guard refuses it, it does not parse, or the next save after restoring it could fail
// the guard (counting every value a restore or a save may write at its longest), so that
// whatever is restored saves again and reads back.
std::unique_ptr<juce::XmlElement> parseStoredTree(const char* utf8, size_t bytes);

// True when root is a parameter tree of this instrument (its tag equals the tree's type,
// compared without regard to case).
bool isParameterTreeDocument(const juce::XmlElement& root, const juce::AudioProcessorValueTreeState& parameters);

// Makes a stored tree say one thing where it could say two, and nothing the plug-in does not
// read, before it replaces the parameters' state: of properties that repeat a name on the root
// or a child, the first is kept (the one every reader reads, while writing the tree out would
// keep the last); of children that repeat a parameter's id, the first is kept (the parameter
// would follow the last); children that hold no parameter's value, and whatever the kept
// children hold, are dropped, so that no save writes them again; and a value that is not a
// finite number a float can hold becomes the parameter's default, so that no NaN or infinity
// reaches it.
void settleStoredTree(juce::ValueTree& tree, juce::AudioProcessorValueTreeState& parameters);

// Once the parameters have taken a stored tree's values: every parameter's child of tree holds,
// as a number, the value the parameter took, so that the next save writes what plays (stored
// text with junk after the number, or a value the parameter rounds or limits, would otherwise
// be written back as it came). A parameter without a child in tree gets one.
void storeTakenValues(juce::ValueTree& tree, juce::AudioProcessorValueTreeState& parameters);

} // namespace zembrik2
