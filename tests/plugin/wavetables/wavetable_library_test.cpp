// The wavetable library's list: factory tables, the user's folder, the Serum and Vital
// folders and extra folders, each built from folder trees under a temporary home.
#include "plugin/wavetables/wavetable_fixtures.h"

#include "wavetables/FactoryTableCatalogue.h"
#include "wavetables/TableFiles.h"
#include "wavetables/UserDataFolder.h"
#include "wavetables/WavetableLibrary.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <tuple>

namespace {

using zembrik::test::pathText;
using zembrik::test::TempHome;
using zembrik2::wt::WaveEntry;
using zembrik2::wt::WavetableLibrary;
namespace fs = std::filesystem;

// The number of factory tables. The tests check it against factoryTableNames(), and every list
// check starts past this many rows, because the factory rows are listed first.
constexpr size_t factoryCount = 56;

// Returns the entries that follow the factory rows. std::min keeps the start inside the vector, so
// a list shorter than factoryCount gives an empty result and never an iterator past the end. For
// example, 60 entries give the last 4, and 10 entries give none.
std::vector<WaveEntry> afterFactory(const std::vector<WaveEntry>& all)
{
    return {all.begin() + static_cast<std::ptrdiff_t>(std::min(factoryCount, all.size())), all.end()};
}

// (name, folder) pairs, which is what a player sees of a listed table.
std::vector<std::pair<std::string, std::string>> namesAndFolders(const std::vector<WaveEntry>& entries)
{
    // Keeps the library's order, so a comparison against this result checks the order too unless
    // the caller sorts it first.
    std::vector<std::pair<std::string, std::string>> out;
    for (const WaveEntry& e : entries)
        out.emplace_back(e.name.toStdString(), e.folder.toStdString());
    return out;
}

TEST(WavetableLibrary, WithNoTableFoldersListsTheFactoryTablesInCatalogueOrder)
{
    TempHome home;
    // LibraryFolders::ofThisUser() resolves its folders from HOME, and TempHome has pointed HOME
    // at an empty folder, so only the factory rows can appear.
    WavetableLibrary library(zembrik2::wt::LibraryFolders::ofThisUser());
    const std::vector<WaveEntry> entries = library.entries();

    ASSERT_EQ(entries.size(), factoryCount);
    for (size_t i = 0; i < factoryCount; ++i) {
        const auto& row = zembrik2::wt::factoryTableRows[i];
        EXPECT_EQ(entries[i].name, row.name);
        EXPECT_EQ(entries[i].group, row.group);
        EXPECT_TRUE(entries[i].folder.isEmpty());
        // Factory keys are "factory:" followed by the exact row name, with no folder.
        EXPECT_EQ(entries[i].key, juce::String("factory:") + row.name);
    }
    // Two spot checks that pin the catalogue order at fixed positions.
    EXPECT_EQ(entries[5].key, "factory:SHAPES");
    EXPECT_EQ(entries[26].key, "factory:AH OO");
    // Building the library creates the user's table folder when it is missing.
    EXPECT_TRUE(fs::is_directory(home.path() / "Music/Zembrik/Wavetables"));
}

TEST(WavetableLibrary, FactoryGroupsMatchNamesExactly)
{
    EXPECT_EQ(zembrik2::wt::factoryTableNames().size(), factoryCount);
    // Group lookup is an exact match, so "Saw" matches no row and gets the fallback group, as the
    // empty name does.
    EXPECT_EQ(zembrik2::wt::factoryTableGroup("Saw"), "BASIC");  // no row matches
    EXPECT_EQ(zembrik2::wt::factoryTableGroup("REESE"), "BASS");
    EXPECT_EQ(zembrik2::wt::factoryTableGroup("SUB"), "BASS");
    EXPECT_EQ(zembrik2::wt::factoryTableGroup("GLASS"), "PAD");
    EXPECT_EQ(zembrik2::wt::factoryTableGroup("RANDOM"), "FX");
    EXPECT_EQ(zembrik2::wt::factoryTableGroup(""), "BASIC");
}

TEST(WavetableLibrary, EveryListedFactoryNameBuildsATable)
{
    for (const juce::String& name : zembrik2::wt::factoryTableNames()) {
        // Each catalogue name must build a table through the C interface, and each one is freed
        // before the next is built.
        RawWavetable* raw = wavetable_factory(name.toRawUTF8());
        EXPECT_NE(raw, nullptr) << name;
        wavetable_free(raw);
    }
}

TEST(WavetableLibrary, UserTablesAreLabelledBySubFolderAndSorted)
{
    TempHome home;
    const std::string user = "Music/Zembrik/Wavetables/";
    // Mixed in with the tables: hidden files, a file in a hidden folder, a text file, a backup,
    // and a folder whose name ends in ".wav". The extensions are in upper, lower and mixed case.
    for (const char* rel : {"b.wav", "C.WAV", "X/A.wav", "Pads/Soft/Glass.wav", "Pads/B.wav", "Pads/a.VitalTable",
                            ".hidden.wav", ".Secret/inside.wav", "notes.txt", "x.wav.bak", "folder.wav/"})
        home.make(user + rel);
    // A named pipe with a table extension is not a regular file, and the expected list leaves it
    // out.
    ASSERT_EQ(::mkfifo((home.path() / user / "x.wav").c_str(), 0600), 0);
    // Two symlinks make cycles: one back to the root and one from Pads/Soft up to Pads. The
    // expected list holds each file once, so neither link adds an entry.
    fs::create_directory_symlink(home.path() / user, home.path() / user / "X/loop");
    fs::create_directory_symlink(home.path() / user / "Pads", home.path() / user / "Pads/Soft/up");

    WavetableLibrary library(zembrik2::wt::LibraryFolders::ofThisUser());
    const std::vector<WaveEntry> found = afterFactory(library.entries());

    using Row = std::pair<std::string, std::string>;
    // A hidden file is left out, a file inside a hidden folder is not.
    EXPECT_EQ(namesAndFolders(found), (std::vector<Row>{{"b", ""}, {"C", ""}, {"inside", ".SECRET"}, {"a", "PADS"},
                                                        {"B", "PADS"}, {"Glass", "PADS SOFT"}, {"A", "X"}}));
    for (const WaveEntry& e : found)
        EXPECT_EQ(e.group, "YOUR TABLES") << e.name;
    // Only 7 of the 11 entries made are tables.
    ASSERT_EQ(found.size(), 7u);
    // A file table's key is its full path. Glass is sixth in the sorted list.
    EXPECT_EQ(found[5].key, pathText(home.path() / user / "Pads/Soft/Glass.wav"));
}

// No file whose name begins with "." is listed, in any folder the library scans: not a hidden
// table, nor the "._" companion macOS copies along with each file. Files inside hidden folders
// are the player's tables and stay listed.
TEST(WavetableLibrary, FilesWhoseNamesBeginWithADotAreNeverListed)
{
    // Each folder is paired with the label its tables get. The user folder has none, and "Extra/"
    // is passed to rescan as an extra folder.
    const std::vector<std::pair<std::string, std::string>> folders = {
        {"Music/Zembrik/Wavetables/", ""},
        {"Documents/Xfer/Serum Presets/Tables/", "SERUM"},
        {"Extra/", "EXTRA"},
    };
    for (const auto& [folder, label] : folders) {
        // Each case gets a fresh home, so files from one case never reach the next. In the first
        // two cases the Extra folder does not exist and adds nothing.
        TempHome home;
        for (const char* rel : {".dot.wav", "._Glass.wav", "._Bell.VitalTable", "Glass.wav", ".Hidden/inside.wav",
                                ".Hidden/._inside.wav", "Sub/..wav"})
            home.make(folder + rel);
        WavetableLibrary library(zembrik2::wt::LibraryFolders::ofThisUser());
        library.rescan({home.file().getChildFile("Extra")});

        // Below a labelled root, the subfolder name follows the label after two spaces, as in
        // "SERUM  .HIDDEN". Below the unlabelled user folder, it stands alone.
        const std::string hidden = label.empty() ? ".HIDDEN" : label + "  .HIDDEN";
        using Row = std::pair<std::string, std::string>;
        // "Sub/..wav" is dropped too, because its name also begins with a dot.
        EXPECT_EQ(namesAndFolders(afterFactory(library.entries())), (std::vector<Row>{{"Glass", label}, {"inside", hidden}}))
            << folder;
    }
}

TEST(WavetableLibrary, SerumAndVitalFoldersAreListedOnceWithTheirLabels)
{
    TempHome home;
    // Serum and Vital tables sit under both Documents and Library/Audio/Presets, in "Tables" or
    // "Wavetables" subfolders. The decoys are a non-Serum folder, a Serum "Presets" folder and a
    // Vital "Other" folder, and the expected list leaves them out.
    for (const char* rel : {"Documents/Xfer/Serum Presets/Tables/t1.wav",
                            "Documents/Xfer/Serum Presets/Tables/Digital/t2.wav",
                            "Documents/Xfer/Serum 2 Presets/Wavetables/t3.wav",
                            "Documents/Xfer/serum presets 2022/Tables/t4.wav",
                            "Documents/Xfer/Other/Tables/not-serum.wav",
                            "Documents/Xfer/Serum Presets/Presets/not-tables.wav",
                            "Library/Audio/Presets/Xfer Records/Serum Presets/Tables/t5.wav",
                            "Library/Audio/Presets/Xfer Records/Serum 2 Presets/Tables/Mine/t6.wav",
                            "Music/Vital/Factory/Wavetables/v1.vitaltable",
                            "Documents/Vital/User/Wavetables/Bright/v2.wav",
                            "Documents/Vital/User/Other/not-vital.wav"})
        home.make(rel);

    WavetableLibrary library(zembrik2::wt::LibraryFolders::ofThisUser());
    const std::vector<WaveEntry> found = afterFactory(library.entries());

    auto rows = namesAndFolders(found);
    // Returns the iterator of the first row with that name. A missing name gives end(), which
    // makes the ordering check below fail.
    const auto position = [&rows](const std::string& name) {
        return std::find_if(rows.begin(), rows.end(), [&name](const auto& row) { return row.first == name; });
    };
    EXPECT_LT(position("t5"), position("t1")) << "the presets under Library come before the documents";
    // Only the Library-before-Documents order is checked above, so the rows are sorted to compare
    // the rest without depending on scan order.
    std::sort(rows.begin(), rows.end());
    using Row = std::pair<std::string, std::string>;
    // Labels depend on the Serum folder's name: "Serum Presets" gives SERUM, while "Serum 2
    // Presets" and "serum presets 2022" give SERUM 2. Nested folders are appended after two
    // spaces.
    EXPECT_EQ(rows, (std::vector<Row>{{"t1", "SERUM"}, {"t2", "SERUM  DIGITAL"}, {"t3", "SERUM 2"},
                                      {"t4", "SERUM 2"}, {"t5", "SERUM"}, {"t6", "SERUM 2  MINE"},
                                      {"v1", "VITAL"}, {"v2", "VITAL  BRIGHT"}}));
    for (const WaveEntry& e : found)
        EXPECT_EQ(e.group, "ON THIS COMPUTER") << e.name;
}

TEST(WavetableLibrary, FollowsTheXdgMusicAndDocumentsFolders)
{
    TempHome home;
    home.make("Tunes/");
    home.make("Docs/");
    home.make(".config/");
    // The XDG file moves the music folder to ~/Tunes and the documents folder to ~/Docs.
    std::ofstream(home.path() / ".config/user-dirs.dirs")
        << "XDG_MUSIC_DIR=\"$HOME/Tunes\"\nXDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n";
    for (const char* rel : {"Tunes/Zembrik/Wavetables/mine.wav", "Docs/Xfer/Serum/Tables/elsewhere.wav",
                            "Documents/Xfer/Serum/Tables/home.wav", "Docs/Vital/Bank/Wavetables/docs.wav"})
        home.make(rel);

    // The user data folder follows XDG_MUSIC_DIR instead of ~/Music.
    EXPECT_EQ(zembrik2::userDataFolder().getFullPathName(), pathText(home.path() / "Tunes/Zembrik"));
    WavetableLibrary library(zembrik2::wt::LibraryFolders::ofThisUser());
    const std::vector<WaveEntry> found = afterFactory(library.entries());
    // Four entries means Serum tables are found under both the XDG documents folder and
    // ~/Documents. The user's own table comes first.
    ASSERT_EQ(found.size(), 4u);
    EXPECT_EQ(found[0].name, "mine");
    EXPECT_EQ(found[0].group, "YOUR TABLES");
    auto rows = namesAndFolders({found.begin() + 1, found.end()});
    std::sort(rows.begin(), rows.end());
    using Row = std::pair<std::string, std::string>;
    EXPECT_EQ(rows, (std::vector<Row>{{"docs", "VITAL"}, {"elsewhere", "SERUM"}, {"home", "SERUM"}}));
}

TEST(WavetableLibrary, ExtraFoldersComeLastInTheGivenOrderAndARescanReplacesTheList)
{
    TempHome home;
    for (const char* rel : {"My Waves/direct.wav", "My Waves/Bass/low.wav", "Zeta/z.wav", "Alpha/a.wav", "plain.wav"})
        home.make(rel);
    home.make("Music/Zembrik/Wavetables/own.wav");

    WavetableLibrary library(zembrik2::wt::LibraryFolders::ofThisUser());
    // A missing folder and a plain file add nothing. The remaining folders keep the order given
    // here, not alphabetical order, and come after the user's own table.
    library.rescan({home.file().getChildFile("Zeta"), home.file().getChildFile("missing"),
                    home.file().getChildFile("plain.wav"), home.file().getChildFile("My Waves"),
                    home.file().getChildFile("Alpha")});
    const std::vector<WaveEntry> found = afterFactory(library.entries());

    using Row = std::pair<std::string, std::string>;
    EXPECT_EQ(namesAndFolders(found), (std::vector<Row>{{"own", ""}, {"z", "ZETA"}, {"direct", "MY WAVES"},
                                                        {"low", "MY WAVES  BASS"}, {"a", "ALPHA"}}));
    // Index 0 is the user's own table, which is in YOUR TABLES, so the check starts at index 1.
    for (size_t i = 1; i < found.size(); ++i)
        EXPECT_EQ(found[i].group, "ON THIS COMPUTER");

    // Rescanning with no extra folders drops their tables and keeps the user folder.
    library.rescan({});
    EXPECT_EQ(namesAndFolders(afterFactory(library.entries())), (std::vector<Row>{{"own", ""}}));
}

TEST(WavetableLibrary, TheListIsKeptUntilTheNextRescan)
{
    TempHome home;
    WavetableLibrary library(zembrik2::wt::LibraryFolders::ofThisUser());
    EXPECT_EQ(library.entries().size(), factoryCount);
    // A table file added after construction stays unlisted until rescan() builds the list again.
    home.make("Music/Zembrik/Wavetables/late.wav");
    EXPECT_EQ(library.entries().size(), factoryCount);
    library.rescan({});
    EXPECT_EQ(library.entries().size(), factoryCount + 1);
}

TEST(WavetableLibrary, ADeepFolderTreeIsListedOnlyToTheScanDepth)
{
    TempHome home;
    std::string rel = "Music/Zembrik/Wavetables/";
    // Puts one table at each depth from 0 to maxScanDepth + 3, each one "d/" deeper than the last.
    for (int depth = 0; depth <= zembrik2::wt::maxScanDepth + 3; ++depth) {
        home.make(rel + "level" + std::to_string(depth) + ".wav");
        rel += "d/";
    }
    WavetableLibrary library(zembrik2::wt::LibraryFolders::ofThisUser());
    const std::vector<WaveEntry> found = afterFactory(library.entries());
    // Only depths 0 through maxScanDepth are listed, which is maxScanDepth + 1 files. The three
    // deeper files are left out.
    ASSERT_EQ(found.size(), static_cast<size_t>(zembrik2::wt::maxScanDepth) + 1);
    // The root's own file sorts ahead of the subfolder's files.
    EXPECT_EQ(found.front().name, "level0");
}

TEST(WavetableLibrary, UserDataFolderFallsBackToTheOlderFolderOnlyWhenItAloneExists)
{
    struct Case {
        bool current;
        bool older;
        bool olderIsFile;
        const char* expected;
    };
    // The older folder is used only when it exists as a folder and the current one does not. An
    // older path that is a plain file is ignored.
    for (const Case c : {Case{false, false, false, "Zembrik"}, Case{false, true, false, "Kavlo Zembrik 2"},
                         Case{true, true, false, "Zembrik"}, Case{false, true, true, "Zembrik"}}) {
        TempHome home;
        if (c.current)
            home.make("Music/Zembrik/");
        if (c.older)
            home.make(c.olderIsFile ? "Music/Kavlo Zembrik 2" : "Music/Kavlo Zembrik 2/");
        EXPECT_EQ(zembrik2::userDataFolder().getFullPathName(), pathText(home.path() / "Music" / c.expected))
            << c.current << c.older << c.olderIsFile;
    }
}

} // namespace
