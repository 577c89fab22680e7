// The user-interface settings file: defaults, how stored text reads, the write protocol,
// the wavetable folder list and the move of the old file.
#include "ui/kit/Settings.h"

#include "support/resource_limits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <optional>
#include <string>

namespace {

using namespace zembrik2ui;

// Points HOME at an empty temporary folder, where JUCE then places the settings file.
class UiKitSettings : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The optional tells an unset HOME, restored with unsetenv, apart from one that was set.
        if (const char* previous = std::getenv("HOME"))
            savedHome = previous;
        // A unique name: CTest runs each test in its own process, several at once.
        home = juce::File::getSpecialLocation(juce::File::tempDirectory)
                   .getChildFile("zembrik-home-" + juce::Uuid().toString());
        // An assertion here stops the test before HOME is pointed at a folder that was never made.
        ASSERT_TRUE(home.createDirectory());
        setenv("HOME", home.getFullPathName().toRawUTF8(), 1);
    }

    // Restores HOME and removes the folder together with every settings file written under it, so
    // no test sees another's files.
    void TearDown() override
    {
        if (savedHome.has_value())
            setenv("HOME", savedHome->c_str(), 1);
        else
            unsetenv("HOME");
        home.deleteRecursively();
    }

    juce::File settingsFile(const juce::String& name) const
    {
        // settingsFile("Zembrik") is the current file; settingsFile("Zembrik 2") is the older name
        // that migrateSettingsFile moves from.
        return home.getChildFile("Kavlo").getChildFile(name + ".settings");
    }

    // A file written the way the framework writes it, with one raw text value.
    static void writeFile(const juce::File& file, const juce::String& key, const juce::String& value)
    {
        // Writing the XML by hand bypasses the code under test, so a file can hold text the
        // program would never save, such as "abc" or "nan".
        juce::XmlElement root("PROPERTIES");
        auto* entry = root.createNewChildElement("VALUE");
        entry->setAttribute("name", key);
        entry->setAttribute("val", value);
        // The folder must be made first, because under a fresh HOME it does not exist yet.
        ASSERT_TRUE(file.getParentDirectory().createDirectory());
        ASSERT_TRUE(root.writeTo(file));
    }

    juce::File home;
    // Empty when HOME was unset at SetUp.
    std::optional<std::string> savedHome;
};

TEST_F(UiKitSettings, MissingFileGivesDefaultsAndReadingCreatesNothing)
{
    const auto settings = openSettings();
    // The file's path is fixed even while the file does not exist.
    EXPECT_EQ(settings->getFile(), settingsFile("Zembrik"));
    EXPECT_DOUBLE_EQ(readUiScale(*settings), 0.75);
    EXPECT_FALSE(readNight(*settings));
    EXPECT_FALSE(readFxIcons(*settings));
    EXPECT_TRUE(readWavetableFolders(*settings).isEmpty());
    // Reading defaults must not create the file; it appears only once something is saved.
    EXPECT_FALSE(settingsFile("Zembrik").exists());
}

TEST_F(UiKitSettings, StoredTextReadsAsTheEditorUsesIt)
{
    struct ScaleCase {
        const char* text;
        double scale;
    };
    // The cases imply the read rule: finite values are clamped to [0.6, 1.5], so 3 gives 1.5, and
    // 0.5 or -2 give 0.6. Non-finite text, including 1e999, which overflows to infinity, gives the
    // default 0.75 instead of being clamped.
    const ScaleCase scales[] = {
        {"1.2", 1.2}, {"0.6", 0.6}, {"0.5", 0.6}, {"3", 1.5}, {"-2", 0.6},
        {"abc", 0.6}, // not a number reads as 0, then clamped
        {"nan", 0.75}, {"inf", 0.75}, {"-inf", 0.75}, {"1e999", 0.75}, // not finite: default
    };
    // Each case overwrites the file and opens a new settings object, so the value really comes
    // from disk.
    for (const auto& c : scales) {
        writeFile(settingsFile("Zembrik"), "uiScale", c.text);
        EXPECT_DOUBLE_EQ(readUiScale(*openSettings()), c.scale) << c.text;
    }

    struct FlagCase {
        const char* key;
        const char* text;
        bool on;
    };
    // night is on for any nonzero number, such as "2", and off for text that is not a number, such
    // as "yes"; fxView is on only for the exact lower-case "icons".
    const FlagCase flags[] = {
        {"night", "1", true},       {"night", "0", false},       {"night", "2", true},
        {"night", "yes", false},    {"fxView", "icons", true},   {"fxView", "Icons", false},
        {"fxView", "knobs", false}, {"fxView", "", false},
    };
    for (const auto& c : flags) {
        writeFile(settingsFile("Zembrik"), c.key, c.text);
        const auto settings = openSettings();
        // One table covers both keys; the key decides which reader is checked.
        EXPECT_EQ(juce::String(c.key) == "night" ? readNight(*settings) : readFxIcons(*settings), c.on)
            << c.key << " " << c.text;
    }
}

TEST_F(UiKitSettings, NonFiniteScaleWrittenByTheProgramReadsAsTheDefault)
{
    // Even when the program itself saves NaN or infinity, the next read gives defaultUiScale, so
    // such a value never reaches the editor.
    for (const double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        saveSetting(uiScaleKey, bad);
        EXPECT_DOUBLE_EQ(readUiScale(*openSettings()), defaultUiScale) << bad;
    }
}

TEST_F(UiKitSettings, EachWriteSavesAtOnceAndKeepsTheOtherKeys)
{
    // Nothing saves explicitly: each saveSetting writes the file itself, and the second night
    // write replaces the first instead of adding another entry.
    saveSetting(uiScaleKey, 1.25);
    saveSetting(fxViewKey, fxViewIcons);
    saveSetting(nightKey, true);
    saveSetting(nightKey, false);

    // The file is parsed as plain XML, so the stored form is checked without the program's own
    // reader.
    const auto xml = juce::parseXML(settingsFile("Zembrik"));
    ASSERT_NE(xml, nullptr);
    EXPECT_TRUE(xml->hasTagName("PROPERTIES"));
    juce::StringPairArray stored;
    for (const auto* value : xml->getChildWithTagNameIterator("VALUE"))
        stored.set(value->getStringAttribute("name"), value->getStringAttribute("val"));
    // Three entries: night was overwritten, false is stored as "0", and the view as the text
    // "icons".
    EXPECT_EQ(stored.size(), 3);
    EXPECT_EQ(stored["night"], "0");
    EXPECT_EQ(stored["fxView"], "icons");
    // Compared as a number, since the exact text of 1.25 is left to the writer.
    EXPECT_DOUBLE_EQ(stored["uiScale"].getDoubleValue(), 1.25);

    const auto settings = openSettings();
    EXPECT_DOUBLE_EQ(readUiScale(*settings), 1.25);
    EXPECT_TRUE(readFxIcons(*settings));
    EXPECT_FALSE(readNight(*settings));
}

TEST_F(UiKitSettings, WavetableFoldersThatNoLongerExistAreSkipped)
{
    const auto kept = home.getChildFile("tables");
    const auto gone = home.getChildFile("gone");
    const auto plainFile = home.getChildFile("table.wav");
    ASSERT_TRUE(kept.createDirectory());
    ASSERT_TRUE(gone.createDirectory());
    ASSERT_TRUE(plainFile.create());

    // Paths are appended in call order, and one already listed is skipped; nothing checks that the
    // path is a folder, so the plain file is stored too.
    addWavetableFolder(kept);
    addWavetableFolder(gone);
    addWavetableFolder(kept); // already listed
    addWavetableFolder(plainFile);
    EXPECT_EQ(openSettings()->getValue(wavetableFoldersKey),
              kept.getFullPathName() + "|" + gone.getFullPathName() + "|" + plainFile.getFullPathName());

    // Existence is checked only when reading: the deleted folder stays in the stored list, but
    // readWavetableFolders leaves it out, as it does the plain file.
    ASSERT_TRUE(gone.deleteRecursively());
    EXPECT_EQ(readWavetableFolders(*openSettings()), juce::StringArray(kept.getFullPathName()));

    // Hand-edited or damaged lists: blanks, relative paths and stray separators.
    writeFile(settingsFile("Zembrik"), "wavetableFolders", "| |tables|" + kept.getFullPathName() + "||");
    // Blank and whitespace-only pieces, the relative "tables" and the empty pieces from doubled or
    // trailing separators are all left out when reading.
    EXPECT_EQ(readWavetableFolders(*openSettings()), juce::StringArray(kept.getFullPathName()));
    // Adding rewrites the stored list: blank and empty pieces are dropped, but the relative
    // "tables" stays stored even though reading ignores it.
    addWavetableFolder(plainFile);
    EXPECT_EQ(openSettings()->getValue(wavetableFoldersKey),
              "tables|" + kept.getFullPathName() + "|" + plainFile.getFullPathName());
}

TEST_F(UiKitSettings, AFolderListedManyTimesIsReadAndKeptOnce)
{
    const auto kept = home.getChildFile("tables");
    const auto other = home.getChildFile("more tables");
    ASSERT_TRUE(kept.createDirectory());
    ASSERT_TRUE(other.createDirectory());
    juce::StringArray listed;
    // The list is read in order of first appearance: kept, then other, and the last copy of kept
    // adds nothing.
    for (int i = 0; i < 20000; ++i)
        listed.add(kept.getFullPathName());
    listed.add(other.getFullPathName());
    listed.add(kept.getFullPathName());
    writeFile(settingsFile("Zembrik"), "wavetableFolders", listed.joinIntoString("|"));

    EXPECT_EQ(readWavetableFolders(*openSettings()), juce::StringArray(kept.getFullPathName(), other.getFullPathName()));
    // Adding other, which is already listed, saves the list back with its duplicates collapsed.
    addWavetableFolder(other);
    EXPECT_EQ(openSettings()->getValue(wavetableFoldersKey), kept.getFullPathName() + "|" + other.getFullPathName());
}

// A file that fails the document guard reads as empty, and the next preference written starts
// the file anew, as a write over any file that could not be read does.
TEST_F(UiKitSettings, AFileThatFailsTheGuardReadsAsEmptyAndTheNextWriteReplacesIt)
{
    const auto file = settingsFile("Zembrik");
    ASSERT_TRUE(file.getParentDirectory().createDirectory());
    // The VALUE entry itself is well formed, but the document as a whole fails the guard, so night
    // still reads false.
    ASSERT_TRUE(file.replaceWithText("<PROPERTIES><VALUE name=\"night\" val=\"1\"/><?p?>x</PROPERTIES>"));
    EXPECT_FALSE(readNight(*openSettings()));
    // A rejected file is neither deleted nor rewritten by reading.
    EXPECT_TRUE(file.existsAsFile()) << "reading changes nothing on disk";

    // The write starts from the empty reading, not from the entries on disk, so afterwards the
    // file holds only uiScale.
    saveSetting(uiScaleKey, 1.2);
    const auto settings = openSettings();
    EXPECT_EQ(settings->getFile(), file);
    EXPECT_DOUBLE_EQ(readUiScale(*settings), 1.2);
    EXPECT_FALSE(readNight(*settings));
    EXPECT_EQ(settings->getAllProperties().size(), 1);
}

// The file is written as the framework writes it (a value that is markup as an element), so that
// its reader reads every value back as it was.
TEST_F(UiKitSettings, TheFileIsWrittenAsTheFrameworkWritesIt)
{
    // The values force the writer to escape ampersands, angle brackets and quotes, and one value
    // is itself markup.
    const juce::StringPairArray values = [] {
        juce::StringPairArray pairs;
        pairs.set(uiScaleKey, "1.25");
        pairs.set("markup", "<a b=\"1\"/>");
        pairs.set(wavetableFoldersKey, "/a & b/<c>|/d \"e\"");
        return pairs;
    }();
    const auto framework = home.getChildFile("framework.settings");
    {
        juce::PropertiesFile::Options options;
        options.storageFormat = juce::PropertiesFile::storeAsXML;
        // A juce::PropertiesFile in XML form is the reference; both files get the same keys in the
        // same order.
        juce::PropertiesFile written(framework, options);
        for (const auto& key : values.getAllKeys()) {
            saveSetting(key, values[key]);
            written.setValue(key, values[key]);
        }
        ASSERT_TRUE(written.save());
    }
    // The two files' text must match exactly.
    EXPECT_EQ(settingsFile("Zembrik").loadFileAsString(), framework.loadFileAsString());
    const auto settings = openSettings();
    for (const auto& key : values.getAllKeys())
        EXPECT_EQ(settings->getValue(key), values[key]) << key;
}

// A preference saved onto a disk that fills up part-way keeps the earlier file whole, whatever it
// held, and leaves nothing beside it; once there is room again, the next preference is saved.
TEST_F(UiKitSettings, ASaveOntoAFullDiskKeepsTheEarlierFile)
{
    const auto file = settingsFile("Zembrik");
    const auto tables = home.getChildFile("tables");
    ASSERT_TRUE(tables.createDirectory());
    // One earlier state of the file: how to write it and the scale it then reads as.
    struct EarlierCase {
        const char* what;
        std::function<void()> write;
        double scale; // as the earlier file reads
    };
    const EarlierCase cases[] = {
        {"preferences the program saved",
         [&] {
             saveSetting(uiScaleKey, 1.25);
             addWavetableFolder(tables);
         },
         1.25},
        {"a file that fails the guard, which reads as empty",
         [&] { ASSERT_TRUE(file.replaceWithText("<PROPERTIES><VALUE name=\"uiScale\" val=\"1.2\"/><?p?>x</PROPERTIES>")); },
         defaultUiScale},
    };
    for (const auto& c : cases) {
        // Each case starts with no file at all.
        file.deleteFile();
        c.write();
        const auto earlier = file.loadFileAsString();
        {
            // While full is alive, writes are limited to half the earlier file's size in bytes, so
            // both saves inside the block run out of room part-way.
            const zembrik::test::FullDiskScope full(static_cast<rlim_t>(earlier.getNumBytesAsUTF8() / 2));
            saveSetting(nightKey, true);
            addWavetableFolder(home.getChildFile("more tables"));
        }
        // The failed saves leave the earlier file unchanged, byte for byte.
        EXPECT_EQ(file.loadFileAsString(), earlier) << c.what;
        // A recursive search of the settings folder finds only the file itself, so a failed save
        // leaves no partial or temporary file next to it.
        EXPECT_EQ(file.getParentDirectory().findChildFiles(juce::File::findFilesAndDirectories, true).size(), 1)
            << c.what << ": nothing beside the file";
        const auto settings = openSettings();
        EXPECT_DOUBLE_EQ(readUiScale(*settings), c.scale) << c.what;
        EXPECT_FALSE(readNight(*settings)) << c.what;
    }

    // Once the scope has ended the limit is gone, and the same save now succeeds.
    saveSetting(nightKey, true);
    EXPECT_TRUE(readNight(*openSettings()));
}

TEST_F(UiKitSettings, OldFileMovesOnlyWhenTheNewOneIsMissing)
{
    struct Case {
        bool oldExists, newExists;
    };
    // All four combinations of the old file and the new file existing.
    for (const Case c : {Case{true, false}, Case{true, true}, Case{false, true}, Case{false, false}}) {
        const auto oldFile = settingsFile("Zembrik 2");
        const auto newFile = settingsFile("Zembrik");
        oldFile.deleteFile();
        newFile.deleteFile();
        if (c.oldExists)
            writeFile(oldFile, "uiScale", "1.2");
        if (c.newExists)
            writeFile(newFile, "uiScale", "0.9");

        migrateSettingsFile();

        // The old file moves only when it exists and the new one does not; after the move the new
        // file holds the old value, 1.2.
        const bool moved = c.oldExists && !c.newExists;
        EXPECT_EQ(oldFile.existsAsFile(), c.oldExists && !moved) << c.oldExists << c.newExists;
        EXPECT_EQ(newFile.existsAsFile(), c.newExists || moved) << c.oldExists << c.newExists;
        if (c.oldExists || c.newExists) {
            EXPECT_DOUBLE_EQ(readUiScale(*openSettings()), c.newExists ? 0.9 : 1.2) << c.oldExists << c.newExists;
        }
        // When both exist, the new file wins, and the old one is left in place with its own value.
        if (c.oldExists && c.newExists) {
            EXPECT_DOUBLE_EQ(readUiScale(juce::PropertiesFile(oldFile, {})), 1.2);
        }
    }
}

TEST_F(UiKitSettings, OpeningMigratesAtMostOncePerProcess)
{
    // The first open in this process runs the migration while there is no old file.
    openSettings();
    writeFile(settingsFile("Zembrik 2"), "uiScale", "1.2");
    const auto settings = openSettings();
    // The second open does not migrate again, so the old file written in between stays put; this
    // relies on each test running in its own process.
    EXPECT_DOUBLE_EQ(readUiScale(*settings), defaultUiScale);
    EXPECT_TRUE(settingsFile("Zembrik 2").existsAsFile());
    EXPECT_FALSE(settingsFile("Zembrik").exists());
}

} // namespace
