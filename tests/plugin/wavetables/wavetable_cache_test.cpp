// Table keys to tables through the library's cache: what is built, what is reused, what is
// refused without touching the cache.
#include "plugin/wavetables/wavetable_fixtures.h"

#include "wavetables/FactoryTableCatalogue.h"
#include "wavetables/OscillatorTables.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace {

using zembrik::test::floatWav;
using zembrik::test::sineFrame;
using zembrik::test::pathText;
using zembrik::test::TempHome;
using zembrik2::wt::obtainTable;
using zembrik2::wt::WavetableLibrary;
using zembrik2::wt::WavetablePtr;
namespace fs = std::filesystem;

struct CacheTest : ::testing::Test {
    // home is declared before library, so each test's temporary home is constructed before the
    // library is built from LibraryFolders::ofThisUser().
    TempHome home;
    WavetableLibrary library{zembrik2::wt::LibraryFolders::ofThisUser()};

    // Writes a two-frame float WAV at a path relative to the temporary home and returns its full
    // path, which serves as the table key.
    juce::String writeTable(const std::string& rel)
    {
        const fs::path path = home.make(rel);
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        const auto bytes = floatWav({sineFrame(1, 0.5f), sineFrame(3, 0.5f)});
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return juce::String(path.string());
    }
};

TEST_F(CacheTest, AFactoryKeyIsBuiltOnceAndThenTakenFromTheCache)
{
    // A factory key is "factory:" plus the table name; the built table takes its name and group
    // from the catalogue and keeps the whole key.
    const WavetablePtr first = obtainTable(library, "factory:AH OO");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->name, "AH OO");
    EXPECT_EQ(first->group, "VOCAL");
    EXPECT_EQ(first->key, "factory:AH OO");
    EXPECT_EQ(first->frames.size(), 32u);
    EXPECT_EQ(first->spectra.size(), 32u);
    EXPECT_EQ(first->framePositions.back(), 1.0f);

    // The second request returns the same pointer and the cache still holds one table.
    EXPECT_EQ(obtainTable(library, "factory:AH OO"), first);
    EXPECT_EQ(library.cachedTableCount(), 1u);
}

TEST_F(CacheTest, AFileKeyOnceCachedIsNotReadAgain)
{
    const juce::String path = writeTable("tables/two.wav");
    const WavetablePtr first = obtainTable(library, path);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->key, path);
    EXPECT_EQ(first->frames.size(), 2u);

    // With the file deleted, the key still resolves to the first table, so a cached file key is
    // never reopened.
    fs::remove(path.toStdString());
    EXPECT_EQ(obtainTable(library, path), first);
}

TEST_F(CacheTest, AFileGetsTheGroupOfItsListEntryElseYourTables)
{
    const juce::String listed = writeTable("Extra/listed.wav");
    const juce::String unlisted = writeTable("Elsewhere/unlisted.WAV");
    // After a rescan that lists only Extra, a table found there takes that entry's group, and any
    // other file falls back to "YOUR TABLES"; the upper-case .WAV extension is accepted.
    library.rescan({home.file().getChildFile("Extra")});

    EXPECT_EQ(obtainTable(library, listed)->group, "ON THIS COMPUTER");
    EXPECT_EQ(obtainTable(library, unlisted)->group, "YOUR TABLES");
}

TEST_F(CacheTest, KeysThatNameNoUsableTableChangeNothing)
{
    // One table is cached up front, so a count that stays at 1 shows that each refused key neither
    // added nor evicted anything.
    obtainTable(library, "factory:SHAPES");
    home.make("folder.wav/");
    home.make("notes.txt");
    // A FIFO named x.wav: a path that exists and has the right extension but is not a regular
    // file.
    ASSERT_EQ(::mkfifo((home.path() / "x.wav").c_str(), 0600), 0);
    std::ofstream(home.path() / "broken.wav") << "RIFF, but not really";
    writeTable("real.wav");

    // Refused keys include an unknown factory name, a name in the wrong case, an empty factory
    // name, relative, Windows-style and tilde paths, the empty key, a folder named .wav, a missing
    // file, a text file, the FIFO and a file that only starts like RIFF.
    for (const juce::String& key : {juce::String("factory:NOT A TABLE"), juce::String("factory:shapes"),
                                   juce::String("factory:"), juce::String("real.wav"),
                                   juce::String("C:\\Tables\\real.wav"), juce::String("~/real.wav"),
                                   juce::String(), pathText(home.path() / "folder.wav"),
                                   pathText(home.path() / "missing.wav"), pathText(home.path() / "notes.txt"),
                                   pathText(home.path() / "x.wav"), pathText(home.path() / "broken.wav")}) {
        EXPECT_EQ(obtainTable(library, key), nullptr) << key;
        EXPECT_EQ(library.cachedTableCount(), 1u) << key;
    }
}

TEST_F(CacheTest, TheTwentySixthTableEmptiesTheCacheFirst)
{
    const auto& names = zembrik2::wt::factoryTableNames();
    std::vector<WavetablePtr> held;
    // Filling the cache to cacheLimit with distinct factory tables, each kept alive in held.
    for (size_t i = 0; i < WavetableLibrary::cacheLimit; ++i)
        held.push_back(obtainTable(library, "factory:" + names[i]));
    EXPECT_EQ(library.cachedTableCount(), WavetableLibrary::cacheLimit);

    const juce::String last = "factory:" + names[WavetableLibrary::cacheLimit];
    const WavetablePtr newest = obtainTable(library, last);
    ASSERT_NE(newest, nullptr);
    // One table past the limit empties the cache before it is stored, leaving only the newest; no
    // single oldest entry is evicted.
    EXPECT_EQ(library.cachedTableCount(), 1u);
    EXPECT_EQ(library.cachedTable(last), newest);
    EXPECT_EQ(library.cachedTable("factory:" + names[0]), nullptr);
    // Tables still in use outlive the cache.
    EXPECT_EQ(held[0]->name, names[0]);
}

} // namespace
