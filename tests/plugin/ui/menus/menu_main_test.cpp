// The top bar's single menu: built item by item from the processor's state (ids, headers,
// ticks), and every result it can give carried out directly.
#include "plugin/ui/menus/menu_fixtures.h"

#include "processor/sounds/FactorySounds.h"
#include "processor/chords/Progressions.h"
#include "processor/documents/UserPresets.h"
#include "ui/menus/MainMenu.h"
#include "ui/menus/PickerContent.h"
#include "ui/menus/PresetMenu.h"
#include "ui/face/ListPicker.h"

namespace {

using namespace menu_test;
using namespace zembrik2ui;
using zembrik::test::TempHome;

// The editor's pieces the menu reads: the two pickers filled as the editor fills them.
struct MainMenuFixture : ::testing::Test {
    // Members are built in declaration order, so the temporary home exists before the processor
    // and its presets are the test's.
    TempHome home;
    zembrik2::Zembrik2Processor processor;
    juce::Component owner;
    // Built from processor and owner, which are declared above it and so already exist.
    PresetMenu presets{processor, owner};
    face::ListPicker soundPicker, progressionPicker;
    int refocused = 0;

    void SetUp() override
    {
        // Every callback counts requests to hand focus back, so a test can check how many a choice
        // made.
        presets.onDone = [this] { ++refocused; };
        fillSoundPicker(soundPicker, processor, presets, [this] { ++refocused; });
        fillProgressionPicker(progressionPicker, processor, [this] { ++refocused; });
    }

    // Builds a new menu from the current state on every call and reads it at once, since the
    // subMenu pointers in the lines live only as long as the menu.
    std::vector<MenuLine> build() { return linesOf(buildMainMenu(processor, soundPicker, progressionPicker)); }
};

TEST(MainMenuIds, EveryRangeKeepsItsOwnIds)
{
    struct Case {
        int id;
        MainMenuChoice::Kind kind;
        int index;
    };
    // The cases imply the id ranges. Ids 1 to 1000 are progressions with index id - 1, except 899,
    // INIT, and 900, RANDOM, which sit inside that range. Ids 1001 to 9999 are sounds with index
    // id - 1001. Ids from 10000 up pass through whole as extra ids. Zero or negative means
    // nothing.
    const Case cases[] = {
        {0, MainMenuChoice::nothing, 0},
        {-3, MainMenuChoice::nothing, 0},
        {1, MainMenuChoice::progression, 0},
        {13, MainMenuChoice::progression, 12},
        {898, MainMenuChoice::progression, 897},
        {899, MainMenuChoice::noProgression, -1},       // inside the progression range
        {900, MainMenuChoice::randomProgression, 0},    // inside the progression range
        {1000, MainMenuChoice::progression, 999},
        {1001, MainMenuChoice::sound, 0},
        {1024, MainMenuChoice::sound, 23},
        {9999, MainMenuChoice::sound, 8998},
        {10000, MainMenuChoice::extra, 10000},
        {20000, MainMenuChoice::extra, 20000},
        {20001, MainMenuChoice::extra, 20001},
    };
    for (const auto& c : cases) {
        const auto choice = classifyMainMenuId(c.id);
        EXPECT_EQ(choice.kind, c.kind) << c.id;
        EXPECT_EQ(choice.index, c.index) << c.id;
    }
}

TEST_F(MainMenuFixture, ListsProgressionsThenSoundsThenTheSaveItems)
{
    const auto lines = build();
    // The expected lines come from the same catalogues the menu reads.
    const auto& progressions = zembrik2::buildProgressions();
    const auto& sounds = zembrik2::buildFactorySounds();

    // Header, INIT, RANDOM, two section headers, the progressions, one header per category,
    // the sounds, then the separator and "SAVE AS..." (no presets, none loaded).
    size_t n = 0;
    ASSERT_TRUE(lines[n].header);
    EXPECT_EQ(lines[n++].text, "PROGRESSIONS");
    EXPECT_EQ(lines[n].id, 899);
    EXPECT_EQ(lines[n++].text, "INIT (YOU PLAY)");
    EXPECT_EQ(lines[n].id, 900);
    EXPECT_EQ(lines[n++].text, "RANDOM");
    ASSERT_TRUE(lines[n].header);
    EXPECT_EQ(lines[n++].text, "FROM THE VIDEOS");
    for (int i = 0; i < static_cast<int>(progressions.size()); ++i) {
        // The "WRITTEN FOR ZEMBRIK" header comes just before the progression titled exactly "Jazz
        // Nights".
        if (juce::String(progressions[static_cast<size_t>(i)].title) == "Jazz Nights") {
            ASSERT_TRUE(lines[n].header) << i;
            EXPECT_EQ(lines[n++].text, "WRITTEN FOR ZEMBRIK");
        }
        EXPECT_EQ(lines[n].id, i + 1);
        EXPECT_TRUE(lines[n].enabled);
        EXPECT_EQ(lines[n++].text, juce::String(progressions[static_cast<size_t>(i)].title).toUpperCase());
    }
    juce::String category;
    for (int j = 0; j < static_cast<int>(sounds.size()); ++j) {
        const auto& sound = sounds[static_cast<size_t>(j)];
        // A header is expected whenever the category changes, so each category gets one header
        // only if its sounds sit together in the catalogue.
        if (category != sound.category) {
            category = sound.category;
            ASSERT_TRUE(lines[n].header) << j;
            EXPECT_EQ(lines[n++].text, juce::String::fromUTF8("SOUNDS  \xc2\xb7  ") + category);
        }
        EXPECT_EQ(lines[n].id, j + 1001);
        EXPECT_EQ(lines[n++].text, juce::String(sound.name)) << "stored as it is, not upper-cased";
    }
    ASSERT_TRUE(lines[n++].separator);
    EXPECT_EQ(lines[n].id, 20000);
    EXPECT_EQ(lines[n].text, "SAVE AS...");
    EXPECT_TRUE(lines[n++].hasImage);
    EXPECT_EQ(n, lines.size());
    // Index 3 is the first sound header, after PROGRESSIONS, FROM THE VIDEOS and WRITTEN FOR
    // ZEMBRIK.
    EXPECT_EQ(headersOf(lines)[3].text, juce::String::fromUTF8("SOUNDS  \xc2\xb7  SAW"));
}

TEST_F(MainMenuFixture, TicksFollowTheSelectionTheSoundAndTheLoadedPreset)
{
    // Nothing selected: INIT and the current sound.
    setPlainValue(processor, "sound", 5.0f);
    EXPECT_EQ(tickedIds(build()), (std::vector<int>{899, 1006}));

    processor.link.selectedProgression = 3;
    // Selected progression 3 ticks id 3 + 1 = 4 in place of INIT.
    EXPECT_EQ(tickedIds(build()), (std::vector<int>{4, 1006}));

    // A loaded preset: no sound is ticked, and its name is offered to save over.
    processor.soundLoad.presetName = "my pad";
    const auto lines = build();
    EXPECT_EQ(tickedIds(lines), (std::vector<int>{4}));
    const auto* saveOver = lineWithId(lines, 20001);
    ASSERT_NE(saveOver, nullptr);
    // Item 20001 carries the preset's name in upper case and quotes.
    EXPECT_EQ(saveOver->text, "SAVE \"MY PAD\"");
}

TEST_F(MainMenuFixture, EveryItemDoesWhatItSays)
{
    const auto lines = build();
    for (const auto& line : lines) {
        // Ids from 10000 up go to the sound picker's extra handler, which the next test covers.
        if (line.header || line.separator || line.id >= 10000)
            continue;
        // Every item is chosen from the same state: progression 7 selected and a preset loaded.
        processor.link.selectedProgression = 7;
        processor.soundLoad.presetName = "something";
        chooseFromMainMenu(processor, soundPicker, line.id);
        if (line.id == 899) {
            EXPECT_EQ(processor.link.selectedProgression.load(), -1);
        } else if (line.id == 900) {
            // RANDOM must pick a different progression and ask playback to start; the request is
            // cleared so the items after it start clean.
            EXPECT_GE(processor.link.selectedProgression.load(), 0);
            EXPECT_NE(processor.link.selectedProgression.load(), 7) << "another progression than the selected one";
            EXPECT_TRUE(processor.link.startRequest.load());
            processor.link.startRequest = false;
        } else if (line.id <= 1000) {
            EXPECT_EQ(processor.link.selectedProgression.load(), line.id - 1) << line.text;
        } else {
            EXPECT_EQ(currentSoundIndex(processor), line.id - 1001) << line.text;
            EXPECT_TRUE(processor.soundLoad.presetName.isEmpty()) << "a factory sound replaces the preset";
            // Choosing a sound leaves the selected progression alone.
            EXPECT_EQ(processor.link.selectedProgression.load(), 7);
        }
    }
}

TEST_F(MainMenuFixture, ResultsFromTenThousandGoToTheSoundPickersExtraItems)
{
    std::vector<int> extras;
    soundPicker.onExtraChosen = [&extras](int id) { extras.push_back(id); };
    processor.link.selectedProgression = 2;
    // 0 is a dismissed menu and reaches no handler; every id from 10000 up is passed on unchanged
    // and in order.
    for (int id : {0, 10000, 10003, 20000, 20001})
        chooseFromMainMenu(processor, soundPicker, id);
    EXPECT_EQ(extras, (std::vector<int>{10000, 10003, 20000, 20001}));
    EXPECT_EQ(processor.link.selectedProgression.load(), 2) << "a dismissed menu changes nothing";

    soundPicker.onExtraChosen = nullptr;
    // With no handler set, an extra id is simply ignored.
    chooseFromMainMenu(processor, soundPicker, 10000); // nothing to call: nothing happens
}

TEST_F(MainMenuFixture, PresetItemsFollowTheSoundsAndLoadThroughTheMenu)
{
    setPlainValue(processor, "glide", 1.5f);
    juce::String error;
    // Saved under the test's home with glide at 1.5, so the next menu lists "Warm" at 10000, the
    // first extra id.
    zembrik2::savePreset(processor.parameters, processor.soundLoad, error, "Warm");
    ASSERT_TRUE(error.isEmpty()) << error;
    // Glide is changed and the preset name cleared, so only loading can bring 1.5 back.
    setPlainValue(processor, "glide", 0.25f);
    processor.soundLoad.presetName = {};

    const auto lines = build();
    const auto headers = headersOf(lines);
    EXPECT_EQ(headers.back().text, "YOUR PRESETS");
    const auto* warm = lineWithId(lines, 10000);
    ASSERT_NE(warm, nullptr);
    EXPECT_EQ(warm->text, "WARM");

    chooseFromMainMenu(processor, soundPicker, 10000);
    EXPECT_EQ(processor.soundLoad.presetName, "Warm");
    // Near rather than equal, because setPlainValue goes through the normalised 0 to 1 form.
    EXPECT_NEAR(plainValue(processor, "glide"), 1.5f, 1e-3f);
    EXPECT_EQ(refocused, 1);
    // With the preset loaded, its item is ticked instead of a sound, and INIT stays ticked because
    // no progression is selected.
    EXPECT_EQ(tickedIds(build()), (std::vector<int>{899, 10000})) << "the loaded preset, not its sound";
}

} // namespace
