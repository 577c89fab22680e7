// The settings file of JUCE's standalone window, apart from the user-interface settings: the
// audio and MIDI set-up, the window's place and the instrument's last state (on Linux
// ~/.config/Zembrik.settings). JUCE's reader parses it at every start, so it is read only when
// the document guard passes it; a file that fails is set aside and the program starts with the
// defaults.
#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

namespace zembrik2ui {

// The place and format JUCE's own standalone application gives the file; the settings object
// saves each change itself, not on a timer.
juce::PropertiesFile::Options standaloneSettingsOptions();

struct StandaloneSettings {
    // The settings the window reads and writes.
    std::unique_ptr<juce::PropertiesFile> properties;
    // True when the file on disk was not given to JUCE's reader.
    bool refused = false;
    // Where a refused file was moved to; none when it could not be moved, and then the
    // settings are kept for this run only, the file being left as it was.
    juce::File setAsideAs;
};

// Opens the settings file. One that JUCE's reader must not be given (it fails the settings
// guard, or its stored instrument state claims more bytes than it holds) is moved beside
// itself, ".unreadable" added to its name, and the settings start empty.
StandaloneSettings openStandaloneSettings();

} // namespace zembrik2ui
