// The player's own presets: one XML file per preset in the user data folder's "Presets",
// holding the parameter tree (all parameters and the oscillator tables), never the rack.
#pragma once

#include <juce_core/juce_core.h>

namespace zembrik2 {

class Zembrik2Processor;

inline constexpr const char* presetExtension = ".zembrik";

// The user data folder's "Presets"; not created here.
juce::File presetFolder();

// The preset files of presetFolder() (regular files ending in ".zembrik", not in subfolders)
// sorted by name without regard to case. Empty when the folder is missing.
juce::Array<juce::File> listPresets();

// Saves the current parameter tree as the preset name: trimmed and made a legal file name
// first; an empty result saves nothing. An existing preset of that name is replaced.
// presetName becomes the cleaned name once the file is written. Message thread.
void savePreset(Zembrik2Processor& processor, const juce::String& name);

// Loads a preset file into the parameters and the oscillator tables; the rack, the hosted
// plug-ins and the selected progression stay as they are. A file that is not a regular file,
// fails the document guard, cannot be parsed or belongs to another instrument changes nothing
// and gives false. Message thread.
bool loadPreset(Zembrik2Processor& processor, const juce::File& file);

} // namespace zembrik2
