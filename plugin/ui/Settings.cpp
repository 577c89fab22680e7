/*
 * Keeps the program's per-user settings in an XML properties file that is opened anew for each
 * read or change and is written only when a caller saves. The first open in a process moves a
 * settings file kept under the former application name to the current name, but only when no
 * current file exists yet. The readers check what they find: the UI scale is kept finite and in
 * range, and wavetable folders are stored as one string joined by '|' and filtered to existing
 * directories.
 */
#include "ui/Settings.h"

#include <algorithm>
#include <cmath>

namespace zembrik2ui {
namespace {

constexpr const char* applicationName = "Zembrik";
constexpr const char* formerApplicationName = "Zembrik 2";
constexpr char folderSeparator = '|';

juce::PropertiesFile::Options settingsOptions(const juce::String& name)
{
    juce::PropertiesFile::Options options;
    options.applicationName = name;
    options.folderName = "Kavlo";
    options.filenameSuffix = ".settings";
    options.osxLibrarySubFolder = "Application Support";
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.millisecondsBeforeSaving = -1; // saved only when a caller saves
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    options.processLock = nullptr;
    return options;
}

juce::StringArray splitFolders(const juce::String& joined)
{
    juce::StringArray folders;
    folders.addTokens(joined, juce::String::charToString(folderSeparator), {});
    return folders;
}

} // namespace

void migrateSettingsFile()
{
    const auto oldFile = settingsOptions(formerApplicationName).getDefaultFile();
    const auto newFile = settingsOptions(applicationName).getDefaultFile();
    if (newFile.existsAsFile() || !oldFile.existsAsFile())
        return;
    oldFile.moveFileTo(newFile); // on failure the program starts with defaults
}

std::unique_ptr<juce::PropertiesFile> openSettings()
{
    // A function-local static runs the migration once per process, and C++ makes its first
    // initialisation thread-safe; ignoreUnused keeps the otherwise unread flag from raising a
    // warning.
    static const bool migrated = (migrateSettingsFile(), true);
    juce::ignoreUnused(migrated);
    return std::make_unique<juce::PropertiesFile>(settingsOptions(applicationName));
}

double readUiScale(const juce::PropertySet& settings)
{
    const double scale = settings.getDoubleValue(uiScaleKey, defaultUiScale);
    // A NaN would pass through std::clamp unchanged, because every comparison with it is false, so
    // non-finite values fall back to the default first.
    if (!std::isfinite(scale))
        return defaultUiScale;
    return std::clamp(scale, minUiScale, maxUiScale);
}

bool readNight(const juce::PropertySet& settings)
{
    return settings.getBoolValue(nightKey, false);
}

bool readFxIcons(const juce::PropertySet& settings)
{
    // A missing value or anything other than fxViewIcons means the knob view.
    return settings.getValue(fxViewKey, fxViewKnobs) == fxViewIcons;
}

juce::StringArray readWavetableFolders(const juce::PropertySet& settings)
{
    juce::StringArray existing;
    for (const auto& path : splitFolders(settings.getValue(wavetableFoldersKey)))
        // A folder removed or renamed since it was added is left out quietly.
        if (juce::File::isAbsolutePath(path) && juce::File(path).isDirectory())
            existing.add(path);
    return existing;
}

void saveSetting(const juce::String& key, const juce::var& value)
{
    // Auto-saving is off, so each change opens the file, sets one key and saves at once;
    // saveIfNeeded writes only if the value actually changed.
    const auto settings = openSettings();
    settings->setValue(key, value);
    settings->saveIfNeeded();
}

void addWavetableFolder(const juce::File& folder)
{
    const auto settings = openSettings();
    auto folders = splitFolders(settings->getValue(wavetableFoldersKey));
    // Dropping empty tokens keeps an empty stored value from adding a stray separator, and a
    // folder already in the list is not added twice.
    folders.removeEmptyStrings(true);
    folders.addIfNotAlreadyThere(folder.getFullPathName());
    settings->setValue(wavetableFoldersKey, folders.joinIntoString(juce::String::charToString(folderSeparator)));
    settings->saveIfNeeded();
}

} // namespace zembrik2ui
