// A short fuzz run from a fixed seed over mutants of real documents: states, presets, settings
// files and bundle descriptions (the states and presets after the real documents with a piece
// added that once got past the guard). Every reader returns (within the watchdog's bound) and never
// crashes; after any restore or preset load, what plays is what the next save writes.
#include "plugin/processor/documents/document_fixtures.h"
#include "support/mutator.h"
#include "plugin/processor/documents/state_fixture.h"
#include "plugin/wavetables/wavetable_fixtures.h"

#include "processor/chords/Progressions.h"
#include "processor/documents/UserPresets.h"
#include "ui/rack/BundleScan.h"
#include "ui/kit/Settings.h"

#include <string>

namespace {

using namespace zembrik2;
using namespace zembrik2::test;
using zembrik::test::documentVocabulary;
using zembrik::test::Mutator;
using zembrik::test::Watchdog;
using zembrik::test::TempHome;
using zembrik::test::writeBytes;

constexpr int mutantsPerReader = 300;

std::string textOf(const juce::String& text) { return text.toStdString(); }

// A saved state with every parameter moved, a table key, a selected progression and a rack
// holding a hosted instrument and effect, as the XML text inside the block.
std::string realState()
{
    Zembrik2Processor donor;
    moveEveryParameter(donor);
    EXPECT_TRUE(donor.setOscWave(2, "factory:AH OO"));
    selectProgression(donor.parameters, donor.link, 3);
    auto xml = xmlOf(savedState(donor));
    auto* rack = xml->getChildByName("RACK");
    auto* hosted = rack->createNewChildElement("LAYER")->createNewChildElement("HOSTED");
    hosted->setAttribute("name", "Synth");
    hosted->setAttribute("state", "12.AAAAAAAAAAAAAAAA");
    rack->createNewChildElement("FX")->createNewChildElement("PLUGIN")->setAttribute("state", "4.AAAAAA");
    return textOf(xml->toString(juce::XmlElement::TextFormat().singleLine()));
}

// The child of a saved document that holds a parameter's value: the parameters take theirs
// from a child of any tag.
const juce::XmlElement* valueElement(const juce::XmlElement& root, const juce::String& id)
{
    for (const auto* child : root.getChildIterator())
        if (child->getStringAttribute("id") == id)
            return child;
    return nullptr;
}

// What plays after a restore is what the next save writes, and what a restore of that gives
// ("source" aside: a restore always returns to the built-in engine).
void expectSavedAsPlayed(Zembrik2Processor& played, Zembrik2Processor& again, int mutant)
{
    const juce::MemoryBlock saved = savedState(played);
    const auto xml = xmlOf(saved);
    ASSERT_NE(xml, nullptr) << "mutant " << mutant;
    restore(again, saved);
    const auto heard = normalisedValues(played);
    const auto reread = normalisedValues(again);
    for (const auto& [id, value] : heard) {
        if (id != "source") {
            EXPECT_NEAR(reread.at(id), value, 1.0e-5f) << id << ", mutant " << mutant;
        }
        const auto* element = valueElement(*xml, id);
        ASSERT_NE(element, nullptr) << id << ", mutant " << mutant;
        auto& p = parameter(played, id);
        EXPECT_NEAR(p.convertTo0to1(static_cast<float>(element->getDoubleAttribute("value"))), value, 1.0e-5f)
            << id << " saved as " << element->getStringAttribute("value") << ", mutant " << mutant;
    }
    EXPECT_EQ(again.oscTables.keys(), played.oscTables.keys()) << "mutant " << mutant;
}

TEST(DocumentFuzz, MutatedStatesRestoreAsTheyAreSaved)
{
    const std::string seed = realState();
    Mutator mutator(20240601);
    Watchdog watchdog;
    Zembrik2Processor played, again;
    // First what once got past the guard, then the mutants.
    for (const auto& document : zembrik::test::craftedFromReal(seed, "Zembrik2")) {
        watchdog.start(std::string("restoring a state with ") + document.what);
        restore(played, zembrik::test::stateBlockOf(document.bytes));
        expectSavedAsPlayed(played, again, -1);
    }
    for (int i = 0; i < mutantsPerReader; ++i) {
        const std::string mutant = mutator.mutate(seed, documentVocabulary());
        watchdog.start("restoring state mutant " + std::to_string(i));
        restore(played, zembrik::test::stateBlockOf(mutant));
        expectSavedAsPlayed(played, again, i);
    }
}

TEST(DocumentFuzz, MutatedPresetsLoadAsTheyAreSaved)
{
    TempHome home;
    Zembrik2Processor donor;
    moveEveryParameter(donor);
    juce::String error;
    savePreset(donor.parameters, donor.soundLoad, error, "Seed");
    ASSERT_TRUE(error.isEmpty()) << error;
    const juce::File file = presetFolder().getChildFile("Seed.zembrik");
    const std::string seed = textOf(file.loadFileAsString());

    Mutator mutator(77);
    Watchdog watchdog;
    Zembrik2Processor played, again;
    for (const auto& document : zembrik::test::craftedFromReal(seed, "Zembrik2")) {
        writeBytes(file, document.bytes);
        watchdog.start(std::string("loading a preset with ") + document.what);
        loadPreset(played.parameters, played.engine, played.oscTables, played.soundLoad, played.link, error, file);
        EXPECT_FALSE(error.isEmpty()) << document.what;
        expectSavedAsPlayed(played, again, -1);
    }
    int loaded = 0;
    for (int i = 0; i < mutantsPerReader; ++i) {
        writeBytes(file, mutator.mutate(seed, documentVocabulary()));
        watchdog.start("loading preset mutant " + std::to_string(i));
        loadPreset(played.parameters, played.engine, played.oscTables, played.soundLoad, played.link, error, file);
        loaded += error.isEmpty() ? 1 : 0;
        expectSavedAsPlayed(played, again, i);
    }
    EXPECT_GT(loaded, mutantsPerReader / 10) << loaded << ": the run reaches the parameters, not only the guard";
}

TEST(DocumentFuzz, MutatedSettingsFilesAreRead)
{
    TempHome home;
    zembrik2ui::saveSetting(zembrik2ui::uiScaleKey, 1.25);
    zembrik2ui::saveSetting(zembrik2ui::nightKey, true);
    zembrik2ui::saveSetting(zembrik2ui::fxViewKey, zembrik2ui::fxViewIcons);
    zembrik2ui::addWavetableFolder(home.file());
    const juce::File file = zembrik2ui::openSettings()->getFile();
    const std::string seed = textOf(file.loadFileAsString());
    ASSERT_NE(seed.find("wavetableFolders"), std::string::npos);

    Mutator mutator(5);
    Watchdog watchdog;
    for (int i = 0; i < mutantsPerReader; ++i) {
        writeBytes(file, mutator.mutate(seed, documentVocabulary()));
        watchdog.start("reading settings mutant " + std::to_string(i));
        const auto settings = zembrik2ui::openSettings();
        const double scale = zembrik2ui::readUiScale(*settings);
        EXPECT_TRUE(scale >= zembrik2ui::minUiScale && scale <= zembrik2ui::maxUiScale) << scale;
        zembrik2ui::readNight(*settings);
        zembrik2ui::readFxIcons(*settings);
        zembrik2ui::readWavetableFolders(*settings);
    }
}

TEST(DocumentFuzz, MutatedBundleDescriptionsAreRead)
{
    TempHome home;
    const std::string seed =
        "{\"Name\": \"Echo\", \"Version\": \"1.0.2\", \"Factory Info\": {\"Vendor\": \"Acme\", \"URL\": "
        "\"https://acme.example\", \"Flags\": {\"Unicode\": true}}, \"Compatibility\": [], \"Classes\": ["
        "{\"CID\": \"ABCDEF0123456789ABCDEF0123456789\", \"Category\": \"Audio Module Class\", \"Name\": "
        "\"Echo Box\", \"Vendor\": \"Acme\", \"Version\": \"1.0.2\", \"SDKVersion\": \"VST 3.7.5\", \"Sub "
        "Categories\": [\"Fx\", \"Delay\"], \"Class Flags\": 1, \"Cardinality\": 2147483647}]}";
    const juce::File bundle = home.file().getChildFile(".vst3/Echo.vst3");
    Mutator mutator(31337);
    Watchdog watchdog;
    for (int i = 0; i < mutantsPerReader; ++i) {
        writeBytes(bundle.getChildFile("Contents/Resources/moduleinfo.json"),
                   mutator.mutate(seed, documentVocabulary()));
        watchdog.start("scanning bundle description mutant " + std::to_string(i));
        EXPECT_FALSE(zembrik2ui::describeBundle(bundle).ref.maker.isEmpty());
    }
}

} // namespace
