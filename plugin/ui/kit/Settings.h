// The user-interface settings file: four preferences kept from one run to the next, apart
// from the plug-in state. Every access opens a fresh file object, reads or writes a key,
// saves at once when it wrote, and drops the object; nothing saves on a timer.
#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

namespace zembrik2ui {

inline constexpr const char* uiScaleKey = "uiScale";
inline constexpr const char* nightKey = "night";
inline constexpr const char* fxViewKey = "fxView";
inline constexpr const char* wavetableFoldersKey = "wavetableFolders";

inline constexpr double defaultUiScale = 0.75;
inline constexpr double minUiScale = 0.6;
inline constexpr double maxUiScale = 1.5;

// The two values of "fxView"; anything but "icons" means knobs.
inline constexpr const char* fxViewIcons = "icons";
inline constexpr const char* fxViewKnobs = "knobs";

// The settings file, in JUCE's default place for application "Zembrik" and folder "Kavlo"
// (on Linux ~/Kavlo/Zembrik.settings). The first call in the process moves an old file
// over first (migrateSettingsFile). A file that is not a regular file or fails the document
// guard reads as empty; the next preference written replaces it.
std::unique_ptr<juce::PropertiesFile> openSettings();

// True when JUCE's reader may be given a settings file: it is missing, or it is a regular file
// whose bytes, as the reader parses them (after a UTF-8 byte-order mark), pass the document
// guard, whose first 8192 bytes (the reader's first look) do not end inside a character, and
// whose values are safe to save again (JUCE parses each as XML when it saves the file).
bool isSafeToRead(const juce::File& file);

// Writes a settings object that has changes to save to file, in JUCE's own format for XML
// settings, replacing the file whole or leaving it as it was: JUCE's own save takes a write cut
// short (a full disk) for a whole one. Afterwards the object has nothing left to save, so that
// JUCE's save, when the object is deleted, writes nothing. False when the file was not written.
bool savePropertiesWhole(juce::PropertiesFile& settings, const juce::File& file);

// Moves the file of the program's former name ("Zembrik 2.settings", same folder) to the
// current name when only the former exists. A file of the current name is never replaced;
// a move that fails leaves the defaults.
void migrateSettingsFile();

// The window scale, clamped to minUiScale..maxUiScale; defaultUiScale when missing or
// not a finite number.
double readUiScale(const juce::PropertySet& settings);

// The night theme: "1" (any non-zero integer) is night, missing or other text is day.
bool readNight(const juce::PropertySet& settings);

// True when the sound-and-effects view shows drawings ("fxView" is exactly "icons").
bool readFxIcons(const juce::PropertySet& settings);

// The user's extra wavetable folders that still exist, each once; missing, relative or blank
// entries are skipped.
juce::StringArray readWavetableFolders(const juce::PropertySet& settings);

// The write protocol of every preference: open, set one key, save when needed, close. The file
// is replaced whole or left as it was; a save that fails (a full disk) is not reported.
void saveSetting(const juce::String& key, const juce::var& value);

// Appends a folder's full path to "wavetableFolders" unless the list holds it already,
// dropping blank and repeated entries, and saves as saveSetting does.
void addWavetableFolder(const juce::File& folder);

} // namespace zembrik2ui
