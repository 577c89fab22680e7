// What the sound and progression pickers list and do: names, sections, badges, the preset's
// name in place of the sound's, and choosing.
#include "plugin/ui/menus/menu_fixtures.h"

#include "processor/sounds/FactorySounds.h"
#include "processor/chords/Progressions.h"
#include "ui/menus/MainMenu.h"
#include "ui/menus/PickerContent.h"
#include "ui/menus/PresetMenu.h"
#include "ui/face/ListPicker.h"

namespace {

using namespace menu_test;
using namespace zembrik2ui;
using zembrik::test::TempHome;

TEST(PickerContent, MoveBadgesAreClamped)
{
    // Moves below 1 read NORMAL and moves above 4 read FOLD, so any move number gives one of the
    // five names.
    const std::pair<int, const char*> cases[] = {{-1, "NORMAL"}, {0, "NORMAL"}, {1, "ECLIPSE"}, {2, "SKY"},
                                                 {3, "RISER"},   {4, "FOLD"},   {7, "FOLD"}};
    for (const auto& [move, badge] : cases)
        EXPECT_EQ(moveBadge(move), badge) << move;
}

TEST(PickerContent, SectionsChangeAtJazzNights)
{
    // Only the title matters to the section split; the other fields are placeholders.
    const auto progression = [](const char* title) { return zembrik2::Progression{title, "", 0, 0, 0, 0, 0, 1.0, {}}; };
    // Gives the index of the first title that matches "Jazz Nights" exactly, case included, or the
    // list's size when there is none: 2 for two items, 0 for an empty list.
    EXPECT_EQ(firstWrittenProgression({progression("A"), progression("Jazz Nights"), progression("B")}), 1);
    EXPECT_EQ(firstWrittenProgression({progression("A"), progression("jazz nights")}), 2) << "the title exactly";
    EXPECT_EQ(firstWrittenProgression({}), 0);

    // progressionSection(index, boundary): indexes below the boundary are from the videos and the
    // rest are written for Zembrik; with boundary 13 and index 12, the first section applies.
    EXPECT_EQ(progressionSection(0, 1), "FROM THE VIDEOS");
    EXPECT_EQ(progressionSection(1, 1), "WRITTEN FOR ZEMBRIK");
    EXPECT_EQ(progressionSection(12, 13), "FROM THE VIDEOS") << "without Jazz Nights all are from the videos";
}

struct PickerFixture : ::testing::Test {
    TempHome home;
    zembrik2::Zembrik2Processor processor;
    juce::Component owner;
    PresetMenu presets{processor, owner};
    face::ListPicker soundPicker, progressionPicker;
    int refocused = 0;

    void SetUp() override
    {
        fillSoundPicker(soundPicker, processor, presets, [this] { ++refocused; });
        fillProgressionPicker(progressionPicker, processor, [this] { ++refocused; });
    }
};

TEST_F(PickerFixture, TheSoundPickerListsTheCatalogue)
{
    const auto& sounds = zembrik2::buildFactorySounds();
    ASSERT_EQ(soundPicker.itemCount(), static_cast<int>(sounds.size()));
    for (int i = 0; i < soundPicker.itemCount(); ++i) {
        EXPECT_EQ(soundPicker.itemName(i), juce::String(sounds[static_cast<size_t>(i)].name));
        EXPECT_EQ(soundPicker.sectionName(i), juce::String(sounds[static_cast<size_t>(i)].category));
    }
    // The sound picker sets no badge function.
    EXPECT_FALSE(soundPicker.itemBadge);

    // onChoose both sets the current index and asks once for focus back.
    soundPicker.onChoose(4);
    EXPECT_EQ(soundPicker.currentIndex(), 4);
    EXPECT_EQ(refocused, 1);

    // Empty text leaves the picker showing the item's own name; a loaded preset's name replaces it
    // in upper case.
    EXPECT_TRUE(soundPicker.displayText().isEmpty()) << "the sound's own name shows";
    processor.soundLoad.presetName = "my pad";
    EXPECT_EQ(soundPicker.displayText(), "MY PAD");
}

TEST_F(PickerFixture, TheSoundPickersOwnListEndsWithThePresetItems)
{
    processor.soundLoad.presetName = "x";
    const auto lines = linesOf(soundPicker.listMenu());
    // With a preset loaded, the list ends with SAVE AS... followed by the item that saves over it.
    EXPECT_TRUE(tickedIds(lines).empty()) << "a loaded preset ticks no sound";
    EXPECT_EQ(lines.back().id, menuIds::saveOver);
    EXPECT_EQ(lines[lines.size() - 2].id, menuIds::saveAs);
}

TEST_F(PickerFixture, TheProgressionPickerListsTitlesSectionsAndBadges)
{
    const auto& progressions = zembrik2::buildProgressions();
    ASSERT_EQ(progressionPicker.itemCount(), static_cast<int>(progressions.size()));
    // The boundary must fall inside the list, so the catalogue contains Jazz Nights and both
    // sections appear.
    const int boundary = firstWrittenProgression(progressions);
    ASSERT_LT(boundary, static_cast<int>(progressions.size()));
    for (int i = 0; i < progressionPicker.itemCount(); ++i) {
        const auto& p = progressions[static_cast<size_t>(i)];
        EXPECT_EQ(progressionPicker.itemName(i), juce::String(p.title).toUpperCase());
        EXPECT_EQ(progressionPicker.sectionName(i), i < boundary ? "FROM THE VIDEOS" : "WRITTEN FOR ZEMBRIK");
        EXPECT_EQ(progressionPicker.itemBadge(i), moveBadge(p.move));
    }
    // Left unset: the progression picker shows item names and adds no extra items.
    EXPECT_FALSE(progressionPicker.displayText);
    EXPECT_FALSE(progressionPicker.addExtraItems);
    EXPECT_FALSE(progressionPicker.onExtraChosen);

    // -1 means no progression is selected at the start.
    EXPECT_EQ(progressionPicker.currentIndex(), -1);
    progressionPicker.onChoose(2);
    EXPECT_EQ(progressionPicker.currentIndex(), 2);
    // Choosing writes the index straight into the processor's selected progression.
    EXPECT_EQ(processor.link.selectedProgression.load(), 2);
    EXPECT_EQ(refocused, 1);
}

} // namespace
