#include "standalone/StandaloneSettings.h"

#include "ui/kit/Settings.h"

#include <cstdint>

namespace zembrik2ui {
namespace {

// Where the window keeps the instrument's state: JUCE's base-64 text of a block, its byte count
// before a full stop.
constexpr const char* instrumentStateKey = "filterState";

// True when an encoded block claims no more bytes than its characters carry (six bits each).
// The window decodes the instrument's state at every start into a block of the claimed size: a
// negative claim throws, and a large one takes that much memory for text that fills none of it.
bool holdsWhatItClaims(const juce::String& encoded)
{
    const int dot = encoded.indexOfChar('.');
    if (dot < 0)
        return true; // not decoded at all
    // Read as the decoder reads it.
    const int64_t claimed = encoded.substring(0, dot).getIntValue();
    const int64_t carried = static_cast<int64_t>(encoded.length() - dot - 1) * 6 / 8;
    return claimed >= 0 && claimed <= carried;
}

// The window's settings, each change saved at once and whole (savePropertiesWhole): JUCE's
// own save, on a timer and when the object is deleted, takes a write cut short by a full disk
// for a whole one, and the file it leaves would be set aside at the next start, the player's
// audio set-up with it.
class WholeSavedSettings final : public juce::PropertiesFile {
public:
    using juce::PropertiesFile::PropertiesFile;

private:
    void propertyChanged() override
    {
        // Marks the settings changed and tells their listeners; the options never save on a timer.
        juce::PropertiesFile::propertyChanged();
        savePropertiesWhole(*this, getFile());
    }
};

} // namespace

juce::PropertiesFile::Options standaloneSettingsOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = JucePlugin_Name;
    options.filenameSuffix = ".settings";
    options.osxLibrarySubFolder = "Application Support";
    options.folderName = "~/.config";
    options.millisecondsBeforeSaving = -1;
    return options;
}

StandaloneSettings openStandaloneSettings()
{
    const auto options = standaloneSettingsOptions();
    const juce::File file = options.getDefaultFile();
    if (isSafeToRead(file)) {
        auto properties = std::make_unique<WholeSavedSettings>(options);
        if (holdsWhatItClaims(properties->getValue(instrumentStateKey)))
            return {std::move(properties), false, {}};
    }
    const juce::File aside = file.getSiblingFile(file.getFileName() + ".unreadable").getNonexistentSibling();
    if (file.moveFileTo(aside))
        return {std::make_unique<WholeSavedSettings>(options), true, aside};
    return {std::make_unique<WholeSavedSettings>(juce::File(), options), true, {}};
}

} // namespace zembrik2ui
