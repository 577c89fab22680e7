// User presets in the user data folder's "Presets": names cleaned into file names, the list
// in name order, loading that restores the sound and leaves the rack and the selection alone,
// and files that are not this instrument's presets, or not safe to read, changing nothing.
#include "plugin/processor/documents/state_fixture.h"
#include "plugin/wavetables/wavetable_fixtures.h"

#include "processor/chords/Progressions.h"
#include "processor/documents/UserPresets.h"
#include "support/resource_limits.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace {

using namespace zembrik2;
using namespace zembrik2::test;
using zembrik::test::TempHome;

// All the tests below expect saved presets to land here, in the "Music/Zembrik/Presets" folder
// under the temporary home, so this path must match where savePreset writes.
juce::File presetsIn(const TempHome& home) { return home.file().getChildFile("Music/Zembrik/Presets"); }

// Only the file names are kept, in the order listPresets returns them, so comparing against a
// StringArray checks the order as well as the contents.
juce::StringArray listedNames()
{
    juce::StringArray names;
    for (const auto& file : listPresets())
        names.add(file.getFileName());
    return names;
}

// Saves p's sound as name; the error text, empty on success.
juce::String save(Zembrik2Processor& p, const juce::String& name)
{
    juce::String error;
    // savePreset reports failure through the error argument rather than a return value, and the
    // tests treat a string still empty afterwards as success.
    savePreset(p.parameters, p.soundLoad, error, name);
    return error;
}

// Loads file into p; the error text, empty on success.
juce::String load(Zembrik2Processor& p, const juce::File& file)
{
    juce::String error;
    // The rack is not among the parts handed to loadPreset, which fits the tests below that expect
    // a load to leave the rack as it was.
    loadPreset(p.parameters, p.engine, p.oscTables, p.soundLoad, p.link, error, file);
    return error;
}

// A preset file made from p's state, edited by edit before it is written.
juce::File writePreset(Zembrik2Processor& p, const juce::File& file,
                       const std::function<void(juce::XmlElement&)>& edit = {})
{
    // The file is built from the parameter tree directly rather than through savePreset, so a test
    // can write documents savePreset never would: a foreign tag, repeated values, or non-finite
    // numbers.
    auto xml = p.parameters.copyState().createXml();
    if (edit)
        edit(*xml);
    // The result of making the folder is not checked here, because a missing folder already shows
    // up as a failed writeTo just below.
    file.getParentDirectory().createDirectory();
    EXPECT_TRUE(xml->writeTo(file));
    return file;
}

TEST(UserPresets, ANameIsTrimmedAndCleanedIntoTheFileName)
{
    TempHome home;
    Zembrik2Processor p;
    setPlain(p, "glide", 1.25f);
    // "  My: Pad?  " is trimmed, and the ':' and '?' are dropped, which leaves "My Pad" as both
    // the file name and the shown name.
    EXPECT_EQ(save(p, "  My: Pad?  "), "");
    const juce::File file = presetsIn(home).getChildFile("My Pad.zembrik");
    ASSERT_TRUE(file.existsAsFile());
    EXPECT_EQ(p.soundLoad.presetName, "My Pad");

    const juce::String text = file.loadFileAsString();
    EXPECT_TRUE(text.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));
    const auto xml = juce::parseXML(text);
    ASSERT_NE(xml, nullptr);
    EXPECT_EQ(xml->getTagName(), "Zembrik2");
    EXPECT_EQ(xml->getStringAttribute("zembrikPreset"), "My Pad");
    // The default table key is written out even though this oscillator was never touched.
    EXPECT_EQ(xml->getStringAttribute("osc1Wave"), "factory:SHAPES");
    EXPECT_EQ(xml->getChildByName("RACK"), nullptr) << "a preset holds no rack";
    // The stored value is the plain 1.25 that was set above, in the parameter's own units.
    EXPECT_FLOAT_EQ(static_cast<float>(paramElement(*xml, "glide")->getDoubleAttribute("value")), 1.25f);
}

// A name without anything a file name can hold saves nothing and says why; no name becomes a
// hidden file, a path, or a file name with tabs or line ends in it.
TEST(UserPresets, NamesBecomeVisibleFileNamesOrSayWhyNot)
{
    struct NameCase {
        const char* name;
        const char* file; // the file name without extension, or nullptr when nothing is saved
        const char* error;
    };
    // These cases trace how names are cleaned. In "Two\tWords\r\nPad" each tab, CR and LF becomes
    // a space, which gives two spaces between "Words" and "Pad". Leading dots and path separators
    // go, so "../../escape" becomes "escape". Dots inside the name or at its end stay, as in
    // "My.Pad.".
    const NameCase cases[] = {
        {"", nullptr, "a preset needs a name"},
        {"   ", nullptr, "a preset needs a name"},
        {"\t\n", nullptr, "a preset needs a name"},
        {"?:*<>", nullptr, "a file name cannot hold these characters"},
        {" / ", nullptr, "a file name cannot hold these characters"},
        {".", nullptr, "a file name cannot hold these characters"},
        {"..", nullptr, "a file name cannot hold these characters"},
        {"../../escape", "escape", ""},
        {"..\\up", "up", ""},
        {".hidden", "hidden", ""},
        {". . Dotted", "Dotted", ""},
        {"Two\tWords\r\nPad", "Two Words  Pad", ""},
        {"Bell\x7f", "Bell", ""},
        {"My.Pad.", "My.Pad.", ""},
    };
    for (const auto& c : cases) {
        // Each case gets its own home and processor, so no file or name carries over from one case
        // into the next case's checks.
        TempHome home;
        Zembrik2Processor p;
        p.soundLoad.presetName = "Before";
        EXPECT_EQ(save(p, c.name), c.error) << c.name;
        if (c.file == nullptr) {
            EXPECT_EQ(p.soundLoad.presetName, "Before") << c.name;
            // When a save is refused, not even the Presets folder is created.
            EXPECT_FALSE(presetsIn(home).exists()) << c.name;
            continue;
        }
        EXPECT_EQ(p.soundLoad.presetName, c.file) << c.name;
        EXPECT_EQ(listedNames(), juce::StringArray(juce::String(c.file) + ".zembrik")) << c.name;
        const auto written = presetsIn(home).findChildFiles(juce::File::findFilesAndDirectories, true);
        // The search goes into subfolders, so a name that was turned into a path would show up
        // here as an extra entry.
        ASSERT_EQ(written.size(), 1) << c.name << ": nothing beside the preset, nowhere else";
    }
}

// A folder or a file that cannot be written is reported, and the loaded preset's name stays.
TEST(UserPresets, AFolderOrFileThatCannotBeWrittenIsReported)
{
    TempHome home;
    Zembrik2Processor p;
    // A name that is not "Before" afterwards would show that a failed save still renamed the
    // loaded preset.
    p.soundLoad.presetName = "Before";

    // The user data folder is a file: no folder can be made in it.
    ASSERT_TRUE(home.file().getChildFile("Music").createDirectory());
    // Putting a plain file where the Zembrik folder belongs makes the Presets folder impossible to
    // create.
    ASSERT_TRUE(home.file().getChildFile("Music/Zembrik").replaceWithText("not a folder"));
    auto error = save(p, "Pad");
    EXPECT_TRUE(error.startsWith("could not make the folder " + presetsIn(home).getFullPathName())) << error;
    EXPECT_EQ(p.soundLoad.presetName, "Before");

    // The folder is there, but the preset's name is taken by a folder that is not empty.
    ASSERT_TRUE(home.file().getChildFile("Music/Zembrik").deleteFile());
    // Making "inside" turns Pad.zembrik into a folder that is not empty, so the write fails and
    // the message ends with the system's text for EISDIR.
    ASSERT_TRUE(presetsIn(home).getChildFile("Pad.zembrik/inside").createDirectory());
    EXPECT_EQ(save(p, "Pad"),
              "could not write " + presetsIn(home).getChildFile("Pad.zembrik").getFullPathName() + ": " + juce::String(std::strerror(EISDIR)));
    EXPECT_EQ(p.soundLoad.presetName, "Before");

    // A name too long for the file system (128 characters of four bytes each).
    const juce::String wide = juce::String::repeatedString(juce::String::fromUTF8("\xf0\x9f\x8e\xb9"), 128);
    EXPECT_TRUE(save(p, wide).startsWith("could not write "));
    EXPECT_EQ(p.soundLoad.presetName, "Before");
}

TEST(UserPresets, SavingUnderTheSameNameOverwrites)
{
    TempHome home;
    Zembrik2Processor p;
    setPlain(p, "glide", 1.0f);
    EXPECT_EQ(save(p, "Lead"), "");
    setPlain(p, "glide", 2.0f);
    EXPECT_EQ(save(p, "Lead"), "");
    ASSERT_EQ(listedNames(), juce::StringArray("Lead.zembrik"));

    Zembrik2Processor q;
    // A fresh processor loads the only listed file, and a glide of 2.0 shows that the second save
    // replaced the first.
    ASSERT_EQ(load(q, listPresets()[0]), "");
    EXPECT_FLOAT_EQ(plainValue(q, "glide"), 2.0f);
}

// A save onto a disk that fills up part-way is reported, keeps the earlier preset of that name
// whole and makes none where there was none; once there is room again, saving works.
TEST(UserPresets, ASaveOntoAFullDiskIsReportedAndKeepsTheEarlierPreset)
{
    TempHome home;
    Zembrik2Processor p;
    setPlain(p, "glide", 1.0f);
    ASSERT_EQ(save(p, "Lead"), "");
    const juce::File lead = presetsIn(home).getChildFile("Lead.zembrik");
    const juce::String earlier = lead.loadFileAsString();

    setPlain(p, "glide", 2.0f);
    // "Lead" already exists and "New" does not, so both a replaced preset and a brand-new one are
    // checked under the same failure.
    for (const juce::String name : {"Lead", "New"}) {
        p.soundLoad.presetName = "Before";
        juce::String error;
        {
            // The limit is half the earlier preset's size, so writing a preset of similar size
            // runs out part-way; the limit is lifted again when this scope ends.
            const zembrik::test::FullDiskScope full(static_cast<rlim_t>(earlier.getNumBytesAsUTF8() / 2));
            error = save(p, name);
        }
        const juce::File file = presetsIn(home).getChildFile(name + ".zembrik");
        // Hitting the limit shows up as EFBIG in the message, with the full path of the preset
        // being saved.
        EXPECT_EQ(error, "could not write " + file.getFullPathName() + ": " + juce::String(std::strerror(EFBIG))) << name;
        EXPECT_EQ(p.soundLoad.presetName, "Before") << name;
    }
    EXPECT_EQ(lead.loadFileAsString(), earlier);
    // One entry means that neither a partial "New" nor a leftover piece of either write stayed in
    // the folder.
    EXPECT_EQ(presetsIn(home).findChildFiles(juce::File::findFilesAndDirectories, true).size(), 1)
        << "nothing beside the earlier preset";
    Zembrik2Processor q;
    ASSERT_EQ(load(q, lead), "");
    EXPECT_FLOAT_EQ(plainValue(q, "glide"), 1.0f);

    // Once the limit is gone, the same name saves normally and replaces the earlier file.
    EXPECT_EQ(save(p, "Lead"), "");
    ASSERT_EQ(load(q, lead), "");
    EXPECT_FLOAT_EQ(plainValue(q, "glide"), 2.0f);
}

TEST(UserPresets, TheListHoldsOnlyPresetFilesSortedWithoutRegardToCase)
{
    TempHome home;
    // When the folder does not exist at all, the list is simply empty and no error is reported.
    EXPECT_TRUE(listPresets().isEmpty()) << "no folder, no presets";
    for (const char* rel : {"b.zembrik", "A.zembrik", "c.zembrik", "notes.txt", "d.zembrik/", "sub/e.zembrik"})
        home.make("Music/Zembrik/Presets/" + std::string(rel));
    // A pipe that carries the preset extension must not be listed.
    ASSERT_EQ(::mkfifo((presetsIn(home).getFullPathName() + "/pipe.zembrik").toRawUTF8(), 0600), 0);
    // Only the three plain files at the top of the folder are listed; the text file, the d entry,
    // the file inside "sub" and the pipe are all left out.
    EXPECT_EQ(listedNames().joinIntoString(","), "A.zembrik,b.zembrik,c.zembrik");
}

TEST(UserPresets, LoadingRestoresTheSoundAndNamesItAfterTheFile)
{
    TempHome home;
    Zembrik2Processor source;
    moveEveryParameter(source);
    ASSERT_TRUE(source.setOscWave(1, "factory:AH OO"));
    EXPECT_EQ(save(source, "Saved Name"), "");
    const juce::File saved = presetsIn(home).getChildFile("Saved Name.zembrik");
    const juce::File renamed = presetsIn(home).getChildFile("Other Name.zembrik");
    // Renaming the file shows where each name comes from. The shown name follows the file's name,
    // while the saved state below still carries the zembrikPreset attribute the file held, "Saved
    // Name".
    ASSERT_TRUE(saved.moveFileTo(renamed));

    Zembrik2Processor p;
    ASSERT_EQ(load(p, renamed), "");
    EXPECT_EQ(normalisedValues(p), normalisedValues(source));
    EXPECT_EQ(p.oscTables.keys()[1], "factory:AH OO");
    EXPECT_EQ(p.soundLoad.presetName, "Other Name");
    // After the load, the applied sound matches the sound parameter and the loading flag is
    // cleared, so nothing is left half-applied.
    EXPECT_EQ(p.soundLoad.appliedSound.load(), static_cast<int>(plainValue(p, "sound")));
    EXPECT_FALSE(p.soundLoad.loading.load());
    const auto state = xmlOf(savedState(p));
    EXPECT_EQ(state->getStringAttribute("zembrikPreset"), "Saved Name");
}

TEST(UserPresets, FilesThatAreNotThisInstrumentsPresetsChangeNothing)
{
    TempHome home;
    Zembrik2Processor donor;
    setPlain(donor, "glide", 2.0f);
    const juce::File folder = presetsIn(home);
    const juce::File foreign = writePreset(donor, folder.getChildFile("Foreign.zembrik"),
                                           [](juce::XmlElement& xml) { xml.setTagName("OtherSynth"); });
    const juce::File broken = folder.getChildFile("Broken.zembrik");
    // The document is cut off in the middle of an attribute, so it is not well-formed XML.
    ASSERT_TRUE(broken.replaceWithText("<Zembrik2 glide=\"1\"><PARAM id=\"glide\" val"));
    const juce::File huge = writePreset(donor, folder.getChildFile("Huge.zembrik"), [](juce::XmlElement& xml) {
        // About 9 MiB of padding is meant to be refused on size alone, even though the rest of the
        // document is a real preset.
        xml.setAttribute("padding", juce::String::repeatedString("x", 9 * 1024 * 1024));
    });
    ASSERT_EQ(::mkfifo((folder.getFullPathName() + "/Pipe.zembrik").toRawUTF8(), 0600), 0);
    const juce::File pipe = folder.getChildFile("Pipe.zembrik");
    const juce::File external = writePreset(donor, folder.getChildFile("External.zembrik"), [](juce::XmlElement&) {});
    // The original declaration is stripped with fromFirstOccurrenceOf, so the new declaration and
    // the DOCTYPE come before the root. The DOCTYPE names /dev/zero, which has no end, so reading
    // it would never finish.
    ASSERT_TRUE(external.replaceWithText("<?xml version=\"1.0\"?>\n<!DOCTYPE Zembrik2 SYSTEM \"/dev/zero\">\n"
                                         + external.loadFileAsString().fromFirstOccurrenceOf("?>", false, false)));

    EXPECT_TRUE(listedNames().contains("Foreign.zembrik")) << "listed, though it does nothing";
    // Each file is loaded into its own fresh processor. Glide staying at its default and the name
    // staying "Before" show that nothing from the file was applied.
    for (const auto& file : {foreign, broken, huge, pipe, folder.getChildFile("Missing.zembrik")}) {
        Zembrik2Processor p;
        p.soundLoad.presetName = "Before";
        EXPECT_EQ(load(p, file), "Zembrik could not read this preset.") << file.getFileName();
        EXPECT_FLOAT_EQ(plainValue(p, "glide"), plainDefault(p, "glide")) << file.getFileName();
        EXPECT_EQ(p.soundLoad.presetName, "Before") << file.getFileName();
    }

    // A document type naming a file is never followed; the preset itself loads.
    Zembrik2Processor p;
    EXPECT_EQ(load(p, external), "");
    EXPECT_FLOAT_EQ(plainValue(p, "glide"), 2.0f);
}

TEST(UserPresets, NonFiniteValuesGiveTheParametersDefault)
{
    TempHome home;
    Zembrik2Processor donor;
    setPlain(donor, "glide", 2.0f);
    setPlain(donor, "detune", 30.0f);
    const juce::File file = writePreset(donor, presetsIn(home).getChildFile("Bad.zembrik"), [](juce::XmlElement& xml) {
        // Only the two non-finite values fall back to their defaults; detune's ordinary 30 still
        // loads.
        paramElement(xml, "glide")->setAttribute("value", "nan");
        paramElement(xml, "output")->setAttribute("value", "-inf");
    });
    Zembrik2Processor p;
    ASSERT_EQ(load(p, file), "");
    EXPECT_FLOAT_EQ(plainValue(p, "glide"), plainDefault(p, "glide"));
    EXPECT_FLOAT_EQ(plainValue(p, "output"), plainDefault(p, "output"));
    EXPECT_FLOAT_EQ(plainValue(p, "detune"), 30.0f);
}

// A preset that says two things where it should say one plays the first of them, and the next
// save writes what plays.
TEST(UserPresets, APresetThatSaysTwoThingsPlaysTheFirstAndSavesIt)
{
    TempHome home;
    Zembrik2Processor donor;
    const juce::File file = writePreset(donor, presetsIn(home).getChildFile("Twice.zembrik"));
    // The first replace adds a second value attribute to glide, 2.5, ahead of the real one. The
    // second adds a whole detune PARAM with 40 ahead of the real detune element.
    const juce::String text = file.loadFileAsString()
                                  .replace("id=\"glide\" value=\"", "id=\"glide\" value=\"2.5\" value=\"")
                                  .replace("<PARAM id=\"detune\"", "<PARAM id=\"detune\" value=\"40\"/><PARAM id=\"detune\"");
    ASSERT_TRUE(file.replaceWithText(text));

    Zembrik2Processor p;
    ASSERT_EQ(load(p, file), "");
    EXPECT_FLOAT_EQ(plainValue(p, "glide"), 2.5f);
    EXPECT_FLOAT_EQ(plainValue(p, "detune"), 40.0f);
    const auto saved = xmlOf(savedState(p));
    EXPECT_FLOAT_EQ(static_cast<float>(paramElement(*saved, "glide")->getDoubleAttribute("value")), 2.5f);
    // Counting the detune elements shows that the save writes a single detune, the one that is
    // playing.
    int detunes = 0;
    for (auto* child : saved->getChildWithTagNameIterator("PARAM"))
        if (child->getStringAttribute("id") == "detune") {
            ++detunes;
            EXPECT_FLOAT_EQ(static_cast<float>(child->getDoubleAttribute("value")), 40.0f);
        }
    EXPECT_EQ(detunes, 1);
}

// A file that carries a rack (a saved state renamed into a preset, say) must not plant it in
// the parameter tree, where the next saved state would hand it back on restore.
TEST(UserPresets, LoadingNeverLeavesARackBehind)
{
    TempHome home;
    Zembrik2Processor donor;
    // The donor's rack is changed from its defaults so that its RACK element can be told apart
    // from a live rack.
    donor.rack.builtinOn[0] = false;
    donor.rack.engineGain = 0.25f;
    const auto stateXml = xmlOf(savedState(donor));
    ASSERT_NE(stateXml->getChildByName("RACK"), nullptr);
    const juce::File file = presetsIn(home).getChildFile("From State.zembrik");
    file.getParentDirectory().createDirectory();
    auto withHosted = std::make_unique<juce::XmlElement>(*stateXml);
    // A HOSTED element at the top level is added as well, to show that it is also kept out of the
    // parameter tree.
    withHosted->createNewChildElement("HOSTED")->setAttribute("name", "Old Synth");
    ASSERT_TRUE(withHosted->writeTo(file));

    Zembrik2Processor p;
    ASSERT_EQ(load(p, file), "");
    EXPECT_FALSE(p.parameters.state.getChildWithName("RACK").isValid());
    EXPECT_FALSE(p.parameters.state.getChildWithName("HOSTED").isValid());
    EXPECT_TRUE(p.rack.builtinOn[0]) << "a preset does not touch the rack";

    const auto saved = xmlOf(savedState(p));
    int racks = 0;
    for (auto* child : saved->getChildIterator())
        racks += child->hasTagName("RACK") ? 1 : 0;
    // The only RACK in p's saved state comes from p's live rack, so it is never doubled with a
    // rack that a load planted in the parameter tree.
    EXPECT_EQ(racks, 1);
    Zembrik2Processor q;
    q.rack.builtinOn[0] = false;
    restore(q, savedState(p));
    EXPECT_TRUE(q.rack.builtinOn[0]) << "the restored rack is the one that was live";
    // The gain comes back as 1.0 rather than the donor's 0.25, so the restored rack is p's and not
    // the one carried in the file.
    EXPECT_FLOAT_EQ(q.rack.engineGain.load(), 1.0f);
}

TEST(UserPresets, AfterALoadTheSavedStateAgreesWithTheSelectedProgression)
{
    TempHome home;
    Zembrik2Processor donor;
    selectProgression(donor.parameters, donor.link, 7);
    EXPECT_EQ(save(donor, "With Seven"), "");
    const juce::File file = presetsIn(home).getChildFile("With Seven.zembrik");

    // The preset was saved with progression 7. Loading it into processors set to 3 and to -1 must
    // leave those selections as they were.
    for (int selected : {3, -1}) {
        Zembrik2Processor p;
        selectProgression(p.parameters, p.link, selected);
        ASSERT_EQ(load(p, file), "");
        EXPECT_EQ(p.link.selectedProgression.load(), selected) << "a preset does not change the selection";
        Zembrik2Processor q;
        selectProgression(q.parameters, q.link, 9);
        // q starts at 9, so a saved state that still held the preset's 7 would show up here.
        restore(q, savedState(p));
        EXPECT_EQ(q.link.selectedProgression.load(), selected);
    }
}

TEST(UserPresets, TableKeysGoThroughTheRegularFileRule)
{
    TempHome home;
    // A pipe in place of a wave file; the preset names it as the second oscillator's table.
    ASSERT_EQ(::mkfifo((home.path() / "pipe.wav").c_str(), 0600), 0);
    Zembrik2Processor donor;
    const juce::File file = writePreset(donor, presetsIn(home).getChildFile("Pipe Table.zembrik"),
                                        [&](juce::XmlElement& xml) {
                                            xml.setAttribute("osc2Wave", zembrik::test::pathText(home.path() / "pipe.wav"));
                                        });
    Zembrik2Processor p;
    // The table starts away from the default, so seeing factory:SHAPES afterwards shows the load
    // applied the default in place of the pipe, not that it left the earlier key.
    ASSERT_TRUE(p.setOscWave(1, "factory:AH OO"));
    ASSERT_EQ(load(p, file), "");
    EXPECT_EQ(p.oscTables.keys()[1], "factory:SHAPES");
}

} // namespace
