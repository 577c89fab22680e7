// Every reader of the program's documents given each crafted document (states and presets also
// real ones with a crafted piece added): it returns at once
// (well within the watchdog's bound) and nothing changes. A state or a preset leaves the sound,
// the tables, the selection and the rack as they were; a settings file reads as empty and stays
// on disk as it was; a bundle keeps its file name and the unknown maker.
#include "plugin/processor/documents/document_fixtures.h"
#include "plugin/processor/documents/state_fixture.h"
#include "plugin/wavetables/wavetable_fixtures.h"

#include "processor/chords/Progressions.h"
#include "processor/documents/UserPresets.h"
#include "ui/rack/BundleScan.h"
#include "ui/kit/Settings.h"

#include <sys/stat.h>

#include <array>
#include <mutex>
#include <vector>

namespace {

using namespace zembrik2;
using namespace zembrik2::test;
using zembrik::test::CraftedDocument;
using zembrik::test::Watchdog;
using zembrik::test::TempHome;
using zembrik::test::writeBytes;

// What a restore or a preset load could change.
struct Snapshot {
    std::map<juce::String, float> values;
    int progression = -1;
    std::array<juce::String, 3> tableKeys;
    juce::String presetName;
    float engineGain = 0.0f;
    std::array<bool, 3> builtinOn{};
    std::vector<int> rackOrder;
    bool operator==(const Snapshot&) const = default;
};

struct DocumentReaders : ::testing::Test {
    TempHome home;
    Zembrik2Processor processor;
    Watchdog watchdog;

    void SetUp() override
    {
        setPlain(processor, "glide", 2.5f);
        ASSERT_TRUE(processor.setOscWave(1, "factory:AH OO"));
        selectProgression(processor.parameters, processor.link, 4);
        processor.soundLoad.presetName = "Before";
        processor.rack.engineGain = 0.5f;
        processor.rack.builtinOn[1] = false;
        const std::scoped_lock hold(processor.rack.rackLock);
        processor.rack.rackOrder = {102, 100, 101};
    }

    Snapshot snapshot()
    {
        Snapshot s;
        s.values = normalisedValues(processor);
        s.progression = processor.link.selectedProgression.load();
        s.tableKeys = processor.oscTables.keys();
        s.presetName = processor.soundLoad.presetName;
        s.engineGain = processor.rack.engineGain.load();
        for (size_t k = 0; k < s.builtinOn.size(); ++k)
            s.builtinOn[k] = processor.rack.builtinOn[k].load();
        const std::scoped_lock hold(processor.rack.rackLock);
        s.rackOrder = processor.rack.rackOrder;
        return s;
    }
};

TEST_F(DocumentReaders, ACraftedStateChangesNothing)
{
    const Snapshot before = snapshot();
    auto documents = zembrik::test::craftedXml("Zembrik2");
    const auto real = xmlOf(savedState(processor))->toString(juce::XmlElement::TextFormat().singleLine()).toStdString();
    for (auto& document : zembrik::test::craftedFromReal(real, "Zembrik2"))
        documents.push_back(std::move(document));
    for (const auto& document : documents) {
        watchdog.start(std::string("restoring a state with ") + document.what);
        restore(processor, zembrik::test::stateBlockOf(document.bytes));
        EXPECT_TRUE(snapshot() == before) << document.what;
    }
}

TEST_F(DocumentReaders, ACraftedPresetChangesNothing)
{
    juce::String error;
    savePreset(processor.parameters, processor.soundLoad, error, "Real");
    ASSERT_EQ(error, "");
    const juce::File real = presetFolder().getChildFile("Real.zembrik");
    processor.soundLoad.presetName = "Before";
    auto documents = zembrik::test::craftedXml("Zembrik2");
    for (auto& document : zembrik::test::craftedFromReal(real.loadFileAsString().toStdString(), "Zembrik2"))
        documents.push_back(std::move(document));

    const Snapshot before = snapshot();
    const juce::File file = home.file().getChildFile("Music/Zembrik/Presets/Crafted.zembrik");
    for (const auto& document : documents) {
        writeBytes(file, document.bytes);
        watchdog.start(std::string("loading a preset with ") + document.what);
        loadPreset(processor.parameters, processor.engine, processor.oscTables, processor.soundLoad, processor.link,
                   error, file);
        EXPECT_EQ(error, "Zembrik could not read this preset.") << document.what;
        EXPECT_TRUE(snapshot() == before) << document.what;
    }
}

// A binary settings file JUCE would read as it is.
std::string binarySettings()
{
    juce::TemporaryFile temporary(".settings");
    juce::PropertiesFile::Options options;
    options.storageFormat = juce::PropertiesFile::storeAsCompressedBinary;
    {
        juce::PropertiesFile settings(temporary.getFile(), options);
        settings.setValue(zembrik2ui::nightKey, "1");
        EXPECT_TRUE(settings.save());
    }
    juce::MemoryBlock bytes;
    EXPECT_TRUE(temporary.getFile().loadFileAsData(bytes));
    return std::string(static_cast<const char*>(bytes.getData()), bytes.getSize());
}

// A settings file JUCE's first look (at its first 8192 bytes alone) would read to the middle of
// a character, the rest of it a good file that asks for the night.
std::string settingsCutInACharacter()
{
    const std::string start = "<PROPERTIES pad=\"";
    return start + std::string(8191 - start.size(), 'x') + "\xf0\x9f\x8e\xb9\">"
         + "<VALUE name=\"night\" val=\"1\"/></PROPERTIES>";
}

TEST_F(DocumentReaders, ACraftedSettingsFileReadsAsEmptyAndStaysAsItWas)
{
    auto documents = zembrik::test::craftedXml("PROPERTIES");
    const std::string binary = binarySettings();
    ASSERT_FALSE(binary.empty());
    documents.push_back({"a binary file", binary});
    documents.push_back({"a first look that ends inside a character", settingsCutInACharacter()});
    documents.push_back({"a value JUCE would parse at the next save",
                         "<PROPERTIES><VALUE name=\"x\" val=\" &lt;a&gt;&lt;?p?&gt;x&lt;/a&gt;\"/>"
                         "<VALUE name=\"night\" val=\"1\"/></PROPERTIES>"});

    const juce::File file = home.file().getChildFile("Kavlo/Zembrik.settings");
    for (const auto& document : documents) {
        writeBytes(file, document.bytes);
        {
            watchdog.start(std::string("reading settings with ") + document.what);
            const auto settings = zembrik2ui::openSettings();
            EXPECT_DOUBLE_EQ(zembrik2ui::readUiScale(*settings), zembrik2ui::defaultUiScale) << document.what;
            EXPECT_FALSE(zembrik2ui::readNight(*settings)) << document.what;
            EXPECT_FALSE(zembrik2ui::readFxIcons(*settings)) << document.what;
            EXPECT_TRUE(zembrik2ui::readWavetableFolders(*settings).isEmpty()) << document.what;
        }
        juce::MemoryBlock after;
        ASSERT_TRUE(file.loadFileAsData(after));
        EXPECT_EQ(std::string(static_cast<const char*>(after.getData()), after.getSize()), document.bytes)
            << document.what << ": reading leaves the file alone";
    }

    // A pipe in the file's place is never opened, which would wait for a writer.
    ASSERT_TRUE(file.deleteFile());
    ASSERT_EQ(::mkfifo(file.getFullPathName().toRawUTF8(), 0600), 0);
    watchdog.start("reading settings from a pipe");
    EXPECT_FALSE(zembrik2ui::readNight(*zembrik2ui::openSettings()));
}

TEST_F(DocumentReaders, ACraftedBundleDescriptionLeavesTheBundleUnknown)
{
    const juce::File bundle = home.file().getChildFile(".vst3/Crafted.vst3");
    for (const auto& document : zembrik::test::craftedJson()) {
        writeBytes(bundle.getChildFile("Contents/Resources/moduleinfo.json"), document.bytes);
        watchdog.start(std::string("scanning a bundle with ") + document.what);
        const auto scanned = zembrik2ui::describeBundle(bundle);
        EXPECT_EQ(scanned.ref.name, "Crafted") << document.what;
        EXPECT_EQ(scanned.ref.maker, zembrik2ui::unknownMaker) << document.what;
        EXPECT_EQ(scanned.kind, zembrik2ui::BundleKind::unclassified) << document.what;
    }
}

} // namespace
