// The processor's oscillator tables: what it starts with, what it installs and stores, what
// it refuses, and what a restore brings back.
#include "plugin/wavetables/wavetable_fixtures.h"

#include "processor/Zembrik2Processor.h"
#include "wavetables/Wavetable.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace {

using zembrik::test::floatWav;
using zembrik::test::pathText;
using zembrik::test::sineFrame;
using zembrik::test::TempHome;
using zembrik2::Zembrik2Processor;
namespace fs = std::filesystem;

juce::String stored(const Zembrik2Processor& p, int oscillator)
{
    // State property names are 1-based: oscillator 0 is stored as "osc1Wave".
    return p.parameters.state.getProperty("osc" + juce::String(oscillator + 1) + "Wave").toString();
}

std::shared_ptr<zembrik2::wt::Wavetable> tableOf(Zembrik2Processor& p, int oscillator)
{
    // Returns the shared pointer itself, so tests can compare identity as well as contents.
    return p.oscTables.table(oscillator);
}

juce::String writeTable(const TempHome& home, const std::string& rel, int frames)
{
    // make() leaves a one-byte placeholder, which the write below truncates and replaces with the
    // WAV bytes.
    const fs::path path = home.make(rel);
    // `frames` identical cycles of harmonic 2 at amplitude 0.5, each 2048 samples long.
    const auto bytes = floatWav(std::vector<std::vector<float>>(static_cast<size_t>(frames), sineFrame(2, 0.5f)));
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // The full path is the key that setOscWave accepts for a file table.
    return pathText(path);
}

TEST(ProcessorTables, EveryOscillatorStartsWithOneSharedShapesTable)
{
    Zembrik2Processor p;
    for (int o = 0; o < 3; ++o) {
        EXPECT_EQ(p.oscTables.keys()[static_cast<size_t>(o)], "factory:SHAPES") << o;
        EXPECT_EQ(stored(p, o), "factory:SHAPES") << o;
        ASSERT_NE(tableOf(p, o), nullptr) << o;
    }
    EXPECT_EQ(tableOf(p, 0)->name, "SHAPES");
    // The default factory table has 32 frames.
    EXPECT_EQ(tableOf(p, 0)->frames.size(), 32u);
    // Built once, the other two came from the cache.
    EXPECT_EQ(tableOf(p, 1), tableOf(p, 0));
    EXPECT_EQ(tableOf(p, 2), tableOf(p, 0));
}

TEST(ProcessorTables, InstallsATableFileAndStoresItsKey)
{
    TempHome home;
    const juce::String path = writeTable(home, "Music/Zembrik/Wavetables/Mine/two.wav", 2);
    Zembrik2Processor p;
    ASSERT_TRUE(p.setOscWave(1, path));
    EXPECT_EQ(p.oscTables.keys()[1], path);
    EXPECT_EQ(stored(p, 1), path);
    EXPECT_EQ(tableOf(p, 1)->frames.size(), 2u);
    // The group comes from where the file lies: it is under the user's table folder.
    EXPECT_EQ(tableOf(p, 1)->group, "YOUR TABLES");
    // Installing on oscillator 1 leaves oscillator 0 on its default table.
    EXPECT_EQ(tableOf(p, 0)->name, "SHAPES");
}

TEST(ProcessorTables, RefusedOscillatorsAndKeysChangeNothing)
{
    TempHome home;
    home.make("folder.wav/");
    // A named pipe with a table extension is expected to be refused.
    ASSERT_EQ(::mkfifo((home.path() / "x.wav").c_str(), 0600), 0);
    const juce::String good = writeTable(home, "good.wav", 1);

    struct Case {
        int oscillator;
        juce::String key;
    };
    // The refused cases are: oscillator indices outside 0..2; an unknown factory name; a relative
    // path; a Windows-style path; a folder; the pipe; a missing file; an empty key; and a valid
    // file on oscillator 3.
    const Case cases[] = {{-1, "factory:SINE"},   {3, "factory:SINE"},      {0, "factory:NO SUCH TABLE"},
                          {1, "good.wav"},        {2, "C:\\Tables\\good.wav"}, {0, pathText(home.path() / "folder.wav")},
                          {1, pathText(home.path() / "x.wav")}, {2, pathText(home.path() / "missing.wav")},
                          {0, {}}, {3, good}};
    Zembrik2Processor p;
    // Held so that each refusal can be shown to keep the very same table object, not just an equal
    // key.
    const auto before = tableOf(p, 0);
    for (const Case& c : cases) {
        EXPECT_FALSE(p.setOscWave(c.oscillator, c.key)) << c.oscillator << " " << c.key;
        for (int o = 0; o < 3; ++o) {
            EXPECT_EQ(p.oscTables.keys()[static_cast<size_t>(o)], "factory:SHAPES") << c.key;
            EXPECT_EQ(stored(p, o), "factory:SHAPES") << c.key;
            // Every refusal is checked against all three oscillators, so a refused call on one
            // oscillator cannot disturb another.
            EXPECT_EQ(tableOf(p, o), before) << c.key;
        }
    }
}

TEST(ProcessorTables, AReloadFallsBackToShapesWhereAStoredKeyFails)
{
    TempHome home;
    const juce::String deleted = writeTable(home, "gone.wav", 1);
    // The path now names a table file that no longer exists.
    fs::remove(deleted.toStdString());

    for (const juce::String& badKey : {juce::String(), deleted, juce::String("tables/old.wav"),
                                       juce::String("C:\\Users\\me\\Tables\\old.wav"), juce::String("factory:GONE")}) {
        Zembrik2Processor p;
        // Oscillator 3 is moved off SHAPES first, so a fallback to SHAPES is visible.
        ASSERT_TRUE(p.setOscWave(2, "factory:SINE"));
        // The keys are written straight into the state, as a restore would do, without going
        // through setOscWave.
        p.parameters.state.setProperty("osc1Wave", "factory:GLASS", nullptr);
        p.parameters.state.setProperty("osc2Wave", "factory:AH OO", nullptr);
        // The empty case stands for a state with no key for oscillator 3 at all.
        if (badKey.isEmpty())
            p.parameters.state.removeProperty("osc3Wave", nullptr);
        else
            p.parameters.state.setProperty("osc3Wave", badKey, nullptr);

        p.reloadOscWaves();
        EXPECT_EQ(p.oscTables.keys()[0], "factory:GLASS") << badKey;
        EXPECT_EQ(tableOf(p, 1)->name, "AH OO") << badKey;
        // A failed key falls back to SHAPES and is also rewritten in the state, while the good
        // keys of the other two oscillators are installed.
        EXPECT_EQ(p.oscTables.keys()[2], "factory:SHAPES") << badKey;
        EXPECT_EQ(stored(p, 2), "factory:SHAPES") << badKey;
        EXPECT_EQ(tableOf(p, 2)->name, "SHAPES") << badKey;
    }
}

} // namespace
