#include "ui/kit/Settings.h"

#include "processor/documents/DocumentGuard.h"
#include "processor/documents/WholeFileWrite.h"

#include <algorithm>
#include <cmath>
#include <set>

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

// The folders of "wavetableFolders" in their order, without blank entries and without repeats
// (a list with one folder twenty thousand times would otherwise be scanned as often).
juce::StringArray splitFolders(const juce::String& joined)
{
    juce::StringArray folders;
    std::set<juce::String> seen;
    for (const auto& path : juce::StringArray::fromTokens(joined, juce::String::charToString(folderSeparator), {}))
        if (path.trim().isNotEmpty() && seen.insert(path).second)
            folders.add(path);
    return folders;
}

// How many bytes JUCE's reader takes first, to look at the root element alone.
constexpr size_t rootReadBytes = 8192;

// True when a settings document holds a value that is markup the document guard refuses: every
// value is parsed as XML when the file is saved (settingsDocument), so such a value would hang
// or crash the next save.
bool holdsUnsafeValue(const juce::String& document)
{
    const auto xml = juce::parseXML(document);
    if (xml == nullptr)
        return false;
    for (const auto* value : xml->getChildWithTagNameIterator("VALUE")) {
        const auto& text = value->getStringAttribute("val");
        if (text.trimStart().startsWithChar('<') && ! zembrik2::guardXml(text.toRawUTF8(), text.getNumBytesAsUTF8()))
            return true;
    }
    return false;
}

} // namespace

bool isSafeToRead(const juce::File& file)
{
    if (! file.exists())
        return true;
    const auto bytes = zembrik2::readDocumentFile(file);
    if (! bytes)
        return false;
    const auto* text = static_cast<const char*>(bytes->getData());
    const size_t size = bytes->getSize();
    if (size > rootReadBytes && (static_cast<unsigned char>(text[rootReadBytes]) & 0xC0) == 0x80)
        return false;
    const size_t mark = size >= 3 && juce::CharPointer_UTF8::isByteOrderMark(text) ? 3 : 0;
    const auto document = zembrik2::guardXml(text + mark, size - mark);
    return document.has_value() && ! holdsUnsafeValue(*document);
}

namespace {

// The document JUCE writes for a properties file in XML: one VALUE per key, a value that parses
// as XML stored as its child element, any other as the attribute "val".
juce::XmlElement settingsDocument(const juce::StringPairArray& values)
{
    juce::XmlElement document("PROPERTIES");
    for (int i = 0; i < values.size(); ++i) {
        auto* entry = document.createNewChildElement("VALUE");
        entry->setAttribute("name", values.getAllKeys()[i]);
        if (auto element = juce::parseXML(values.getAllValues()[i]))
            entry->addChildElement(element.release());
        else
            entry->setAttribute("val", values.getAllValues()[i]);
    }
    return document;
}

// Saves a changed preference: the settings file is replaced whole or left as it was (a save
// that fails is not reported; the preference then lasts as long as the face keeps it). This is
// also how a file that read as empty, not being safe to read, is replaced.
void saveWhole(juce::PropertiesFile& settings)
{
    savePropertiesWhole(settings, settingsOptions(applicationName).getDefaultFile());
}

} // namespace

bool savePropertiesWhole(juce::PropertiesFile& settings, const juce::File& file)
{
    if (! settings.needsToBeSaved())
        return true;
    settings.setNeedsToBeSaved(false);
    if (! file.getParentDirectory().createDirectory())
        return false;
    juce::MemoryOutputStream text;
    settingsDocument(settings.getAllProperties()).writeTo(text);
    return zembrik2::writeWholeFile(file, text.getData(), text.getDataSize()).wasOk();
}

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
    static const bool migrated = (migrateSettingsFile(), true);
    juce::ignoreUnused(migrated);
    const auto options = settingsOptions(applicationName);
    // JUCE's reader parses the file as it finds it; one that is not safe to read is kept from
    // it and reads as empty, through an object that has no file to save to.
    if (! isSafeToRead(options.getDefaultFile()))
        return std::make_unique<juce::PropertiesFile>(juce::File(), options);
    return std::make_unique<juce::PropertiesFile>(options);
}

double readUiScale(const juce::PropertySet& settings)
{
    const double scale = settings.getDoubleValue(uiScaleKey, defaultUiScale);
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
    const auto settings = openSettings();
    settings->setValue(key, value);
    saveWhole(*settings);
}

void addWavetableFolder(const juce::File& folder)
{
    const auto settings = openSettings();
    auto folders = splitFolders(settings->getValue(wavetableFoldersKey));
    folders.addIfNotAlreadyThere(folder.getFullPathName());
    settings->setValue(wavetableFoldersKey, folders.joinIntoString(juce::String::charToString(folderSeparator)));
    saveWhole(*settings);
}

} // namespace zembrik2ui
