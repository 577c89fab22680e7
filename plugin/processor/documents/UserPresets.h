// The player's own presets: one XML file per preset in the user data folder's "Presets",
// holding the parameter tree (all parameters and the oscillator tables), never the rack.
#pragma once

#include "processor/EditorLink.h"
#include "processor/OscTables.h"
#include "processor/parameters/ParameterTree.h"
#include "processor/sounds/SoundLoad.h"
#include "zembrik_dsp.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace zembrik2 {

// The attribute of a preset file's root that holds the preset's name.
inline constexpr const char* presetNameAttribute = "zembrikPreset";

inline constexpr const char* presetExtension = ".zembrik";

// The user data folder's "Presets"; not created here.
juce::File presetFolder();

// The preset files of presetFolder() (regular files ending in ".zembrik", not in subfolders)
// sorted by name without regard to case. Empty when the folder is missing.
juce::Array<juce::File> listPresets();

// The file name (without extension) a preset name is saved under: control characters become
// spaces, the name is trimmed and made a legal file name (JUCE's rule: without the characters
// file names must not hold, cut to 128 characters), and leading dots and blanks go, so that no
// name makes a hidden file. Empty when nothing is left.
juce::String presetFileName(const juce::String& name);

// Saves the current parameter tree under presetFileName(name), replacing an existing preset of
// that name whole or not at all; soundLoad's presetName becomes that name once the file is
// written. `error` is empty on success, else says for the player what failed: an empty name, a
// folder or file that could not be written (a full disk among them, which keeps the earlier
// preset as it was). Message thread.
void savePreset(ParameterTree& parameters, SoundLoad& soundLoad, juce::String& error,
                const juce::String& name);

// Loads a preset file into the parameters and the oscillator tables (installed into the engine
// and tables); the rack, the hosted plug-ins and the progression selected in link stay as they
// are. `error` is empty on success; a file that is not a regular file, fails the document
// guard, cannot be parsed or belongs to another instrument changes nothing and gives "Zembrik
// could not read this preset.". Message thread.
void loadPreset(ParameterTree& parameters, Engine* engine, OscTables& tables, SoundLoad& soundLoad,
                const EditorLink& link, juce::String& error, const juce::File& file);

} // namespace zembrik2
