// The presets in the sound list: their items, the save items, the save dialog, and loading
// through the shared preset loader the very file that was shown, even when the folder
// changes while the menu is open.
#include "plugin/ui/menus/menu_fixtures.h"
#include "plugin/ui/face/widget_support.h"

#include "processor/documents/UserPresets.h"
#include "ui/menus/MainMenu.h"
#include "ui/menus/PresetMenu.h"

namespace {

using namespace menu_test;
using namespace zembrik2ui;
using zembrik::test::TempHome;

// PresetMenu takes the processor and the owner component, so it is declared after both: members
// are built in declaration order. The saved preset files are later found under the temporary home
// through presetsIn(home).
struct PresetMenuFixture : ::testing::Test {
    TempHome home;
    zembrik2::Zembrik2Processor processor;
    juce::Component owner;
    PresetMenu presets{processor, owner};
    // loaded counts onLoaded calls and done counts onDone calls. Comparing the two tells a choice
    // that loaded something from one that only ended the menu.
    int loaded = 0, done = 0;
    juce::StringArray warnings; // "title: text" of every failure shown

    void SetUp() override
    {
        presets.onLoaded = [this] { ++loaded; };
        presets.onDone = [this] { ++done; };
        // Warnings are collected rather than shown, so a test can compare each exact title and
        // text.
        presets.showWarning = [this](const juce::String& title, const juce::String& text) {
            warnings.add(title + ": " + text);
        };
    }

    // Saves the current parameters as `name` with "glide" at `glide`.
    void savePresetWithGlide(const juce::String& name, float glide)
    {
        // Glide is set before the save so that every file carries its own glide, and a later load
        // can be recognised by it.
        setPlainValue(processor, "glide", glide);
        juce::String error;
        zembrik2::savePreset(processor.parameters, processor.soundLoad, error, name);
        // An ASSERT inside this void helper only returns from the helper. The calling test goes on
        // running.
        ASSERT_TRUE(error.isEmpty()) << error;
    }

    // The preset part of the menu, after the sounds' last item.
    std::vector<MenuLine> items()
    {
        juce::PopupMenu menu;
        // A sound item with id 1001 goes in first, so addItems is exercised after existing items,
        // where it opens with a separator.
        menu.addItem(1001, "a sound");
        presets.addItems(menu);
        auto lines = linesOf(menu);
        // Dropping that first line makes index 0 the first line that addItems added.
        lines.erase(lines.begin());
        return lines;
    }
};

TEST_F(PresetMenuFixture, WithoutPresetsOnlyTheSaveItemsShow)
{
    // With no preset files the part is only a separator and SAVE AS.
    auto lines = items();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(lines[0].separator);
    EXPECT_EQ(lines[1].id, menuIds::saveAs);
    EXPECT_EQ(lines[1].text, "SAVE AS...");
    EXPECT_TRUE(lines[1].hasImage) << "the plus sign";

    // A loaded name with no file behind it still brings a save over that name, upper-cased and
    // quoted: "Gone Preset" shows as SAVE "GONE PRESET".
    processor.soundLoad.presetName = "Gone Preset";
    lines = items();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[2].id, menuIds::saveOver);
    EXPECT_EQ(lines[2].text, "SAVE \"GONE PRESET\"");
}

TEST_F(PresetMenuFixture, PresetsAreListedByNameWithTheLoadedOneTicked)
{
    // Saving in the order b, A, c shows that the list is sorted by name regardless of case. A, B
    // and C get ids 10000, 10001 and 10002.
    for (const char* name : {"b", "A", "c"})
        savePresetWithGlide(name, 1.0f);
    processor.soundLoad.presetName = "b";

    const auto lines = items();
    // Seven lines: the header, three presets, a separator, SAVE AS, and the save over "b".
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_TRUE(lines[0].header);
    EXPECT_EQ(lines[0].text, "YOUR PRESETS");
    const juce::StringArray texts{"A", "B", "C"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(lines[static_cast<size_t>(i + 1)].id, 10000 + i);
        EXPECT_EQ(lines[static_cast<size_t>(i + 1)].text, texts[i]);
        EXPECT_EQ(lines[static_cast<size_t>(i + 1)].ticked, i == 1) << "the exact name ticks, not its upper case";
    }
    EXPECT_TRUE(lines[4].separator);
    EXPECT_EQ(lines[5].id, menuIds::saveAs);
    EXPECT_EQ(lines[6].text, "SAVE \"B\"");
}

TEST_F(PresetMenuFixture, ChoosingAPresetLoadsItThroughTheSharedLoader)
{
    savePresetWithGlide("Slow", 3.0f);
    savePresetWithGlide("Fast", 0.2f);
    // The name is cleared so that the load, not the earlier saves, is what sets it.
    processor.soundLoad.presetName = {};
    // items() is called only for its effect: choose maps an id to the list shown at the last
    // addItems.
    items();

    // Ids are 10000 plus the index in the sorted list, so "Fast" is 10000 and "Slow" is 10001.
    presets.choose(10001); // "Slow" comes second
    EXPECT_EQ(processor.soundLoad.presetName, "Slow");
    EXPECT_NEAR(plainValue(processor, "glide"), 3.0f, 1e-3f);
    EXPECT_EQ(processor.parameters.state.getProperty("zembrikPreset").toString(), "Slow")
        << "the whole tree was replaced by the file's";
    EXPECT_EQ(loaded, 1);
    EXPECT_EQ(done, 1);

    // Ids past the list only give the focus back.
    presets.choose(10002);
    presets.choose(19999);
    EXPECT_EQ(loaded, 1);
    EXPECT_EQ(done, 3);
    EXPECT_EQ(processor.soundLoad.presetName, "Slow");
}

TEST_F(PresetMenuFixture, TheChosenPresetIsTheOneThatWasShown)
{
    savePresetWithGlide("Middle", 2.0f);
    processor.soundLoad.presetName = {};
    setPlainValue(processor, "glide", 0.5f);
    items();

    // While the menu is open a preset appears that sorts first.
    savePresetWithGlide("Aardvark", 7.0f);
    // Name and glide are reset after that save, so a load of either file would show.
    processor.soundLoad.presetName = {};
    setPlainValue(processor, "glide", 0.5f);

    presets.choose(10000);
    EXPECT_EQ(processor.soundLoad.presetName, "Middle");
    EXPECT_NEAR(plainValue(processor, "glide"), 2.0f, 1e-3f);
}

TEST_F(PresetMenuFixture, APresetDeletedWhileTheMenuIsOpenChangesNothing)
{
    savePresetWithGlide("Doomed", 4.0f);
    savePresetWithGlide("Kept", 1.0f);
    processor.soundLoad.presetName = {};
    setPlainValue(processor, "glide", 0.5f);
    items();

    // The file goes away behind the open menu. Choosing its id then leaves the name and glide as
    // they were, and only calls onDone.
    ASSERT_TRUE(presetsIn(home).getChildFile("Doomed.zembrik").deleteFile());
    presets.choose(10000);
    EXPECT_TRUE(processor.soundLoad.presetName.isEmpty());
    EXPECT_NEAR(plainValue(processor, "glide"), 0.5f, 1e-3f);
    EXPECT_EQ(done, 1);

    // The other shown preset keeps its id.
    presets.choose(10001);
    EXPECT_EQ(processor.soundLoad.presetName, "Kept");
}

TEST_F(PresetMenuFixture, AFileOfAnotherInstrumentIsListedButLoadsNothing)
{
    // The folder is made by hand because no preset has been saved through savePreset yet.
    presetsIn(home).createDirectory();
    // One file is well-formed XML with another root and one is not XML at all. Both are listed,
    // sorted as "Broken" at 10000 and "Foreign" at 10001.
    presetsIn(home).getChildFile("Foreign.zembrik").replaceWithText("<OtherSynth glide=\"9\"/>");
    presetsIn(home).getChildFile("Broken.zembrik").replaceWithText("<Zembrik2 <<");
    setPlainValue(processor, "glide", 0.5f);
    const auto lines = items();
    ASSERT_NE(lineWithId(lines, 10001), nullptr);

    presets.choose(10000);
    presets.choose(10001);
    EXPECT_TRUE(processor.soundLoad.presetName.isEmpty());
    EXPECT_NEAR(plainValue(processor, "glide"), 0.5f, 1e-3f);
    // onLoaded fires even when the read fails.
    EXPECT_EQ(loaded, 2) << "the face is brought up to date all the same";
    // Each warning's title is the file name upper-cased, and the warnings come in the order the
    // ids were chosen.
    EXPECT_EQ(warnings, juce::StringArray("BROKEN: Zembrik could not read this preset.",
                                          "FOREIGN: Zembrik could not read this preset."));
}

TEST_F(PresetMenuFixture, ASaveThatFailsIsShown)
{
    // "?:*" cannot be a file name, so saving over it gives the characters warning.
    processor.soundLoad.presetName = "?:*";
    presets.choose(menuIds::saveOver);
    ASSERT_EQ(warnings, juce::StringArray("SAVE PRESET: a file name cannot hold these characters"));

    // The user data folder is a file, so the presets' folder cannot be made.
    ASSERT_TRUE(home.file().getChildFile("Music").createDirectory());
    // A plain file at Music/Zembrik under the home blocks making the presets' folder. Only the
    // start of the text is checked, since the folder's path follows it.
    ASSERT_TRUE(home.file().getChildFile("Music/Zembrik").replaceWithText(""));
    processor.soundLoad.presetName = "Lead";
    presets.choose(menuIds::saveOver);
    ASSERT_EQ(warnings.size(), 2);
    EXPECT_TRUE(warnings[1].startsWith("SAVE PRESET: could not make the folder ")) << warnings[1];
    // The loaded name is kept even though the save failed.
    EXPECT_EQ(processor.soundLoad.presetName, "Lead");
}

TEST_F(PresetMenuFixture, SavingOverTheLoadedPresetRewritesItsFile)
{
    savePresetWithGlide("Lead", 1.0f);
    // The save over "Lead" writes glide 5. Glide is then set to 0.1, so loading the file back must
    // bring 5 again.
    setPlainValue(processor, "glide", 5.0f);
    presets.choose(menuIds::saveOver);
    setPlainValue(processor, "glide", 0.1f);

    items();
    presets.choose(10000);
    EXPECT_NEAR(plainValue(processor, "glide"), 5.0f, 1e-3f);
    // One file afterwards means the save replaced "Lead" rather than adding a second preset.
    EXPECT_EQ(zembrik2::listPresets().size(), 1);
    EXPECT_TRUE(warnings.isEmpty()) << "saving and loading that work show nothing";
}

TEST_F(PresetMenuFixture, TheSaveDialogOffersTheSoundOrThePresetName)
{
    // The dialog is built and inspected without being run, so unlike the next test this one does
    // not skip without a display.
    auto dialog = presets.makeSaveDialog();
    EXPECT_EQ(dialog->getName(), "SAVE PRESET");
    // With no preset loaded, the name field holds the current sound's name in lower case.
    EXPECT_EQ(dialog->getTextEditorContents("name"), juce::String(processor.currentSound().name).toLowerCase());
    juce::StringArray buttons;
    for (auto* child : dialog->getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*>(child))
            buttons.add(button->getButtonText());
    EXPECT_EQ(buttons, juce::StringArray("SAVE", "CANCEL"));

    processor.soundLoad.presetName = "My Pad";
    EXPECT_EQ(presets.makeSaveDialog()->getTextEditorContents("name"), "My Pad") << "unchanged, not lower-cased";
}

// The dialog on screen: what is typed is saved on SAVE, nothing on CANCEL.
TEST_F(PresetMenuFixture, TheSaveDialogSavesTheTypedName)
{
    // The test opens a real modal window, so it skips without a display.
    if (! widget_test::hasDisplay())
        GTEST_SKIP() << "needs a display";

    // Opens the dialog through SAVE AS, types into its "name" field and dismisses it with result,
    // where 0 acts as CANCEL and 1 as SAVE.
    const auto runDialog = [this](const juce::String& typed, int result) {
        presets.choose(menuIds::saveAs);
        auto* dialog = dynamic_cast<juce::AlertWindow*>(juce::Component::getCurrentlyModalComponent());
        ASSERT_NE(dialog, nullptr);
        dialog->getTextEditor("name")->setText(typed);
        dialog->exitModalState(result);
        // The SafePointer turns null once the dialog is deleted; runMessagesUntil pumps messages
        // until that happens.
        juce::Component::SafePointer<juce::Component> gone(dialog);
        ASSERT_TRUE(widget_test::runMessagesUntil([&gone] { return gone == nullptr; })) << "deleted when dismissed";
    };

    runDialog("Not This", 0);
    EXPECT_TRUE(zembrik2::listPresets().isEmpty());
    EXPECT_TRUE(processor.soundLoad.presetName.isEmpty());

    // Surrounding spaces are trimmed and ':' is dropped, so "  Night: Pad " saves as "Night Pad".
    runDialog("  Night: Pad ", 1);
    EXPECT_EQ(processor.soundLoad.presetName, "Night Pad");
    EXPECT_TRUE(presetsIn(home).getChildFile("Night Pad.zembrik").existsAsFile());
    EXPECT_TRUE(warnings.isEmpty());

    // ".." is refused with the characters warning, and the loaded name stays "Night Pad".
    runDialog("..", 1);
    EXPECT_EQ(warnings, juce::StringArray("SAVE PRESET: a file name cannot hold these characters"));
    EXPECT_EQ(processor.soundLoad.presetName, "Night Pad");
}

} // namespace
