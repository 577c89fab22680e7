// The menus as the editor wires them: the top bar's title opens the single menu and its
// answer is carried out; the sound steps go through the sound picker; a hosted synth's window
// learns its pitch bend again on closing only when its sound changed.
#include "plugin/ui/editor/editor_fixture.h"
#include "plugin/processor/processor_fixture.h"
#include "plugin/processor/rack/rack_test_plugins.h"
#include "plugin/ui/face/widget_support.h"

#include "ui/menus/MainMenu.h"

namespace {

using namespace editor_test;
using namespace zembrik2ui;

using EditorMenus = EditorFixture;

// The list open inside the editor's list layer, or null.
juce::Component* openList(Zembrik2Editor& editor)
{
    for (auto* child : editor.widgets().listLayer.getChildren())
        if (child->isShowing() && dynamic_cast<face::ListLook*>(&child->getLookAndFeel()) != nullptr)
            return child;
    return nullptr;
}

TEST_F(EditorMenus, TheTitleOpensTheSingleMenuAndItsAnswerIsCarriedOut)
{
    if (! widget_test::hasDisplay())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    auto& editor = openEditor();
    editor.setTopLeftPosition(40, 40);
    editor.addToDesktop(0);
    editor.setVisible(true);
    processor->link.selectedProgression = 4;

    ASSERT_TRUE(editor.widgets().topBar.onMenu);
    editor.widgets().topBar.onMenu();
    ASSERT_TRUE(widget_test::runMessagesUntil([&editor] { return openList(editor) != nullptr; }));
    // "INIT (YOU PLAY)", the first item below the first header.
    openList(editor)->keyPressed(juce::KeyPress(juce::KeyPress::downKey));
    openList(editor)->keyPressed(juce::KeyPress(juce::KeyPress::returnKey));
    EXPECT_TRUE(widget_test::runMessagesUntil([this] { return processor->link.selectedProgression.load() == -1; }));

    // A dismissed menu changes nothing.
    processor->link.selectedProgression = 4;
    editor.widgets().topBar.onMenu();
    ASSERT_TRUE(widget_test::runMessagesUntil([&editor] { return openList(editor) != nullptr; }));
    juce::PopupMenu::dismissAllActiveMenus();
    widget_test::runMessagesFor(100);
    EXPECT_EQ(processor->link.selectedProgression.load(), 4);
}

TEST_F(EditorMenus, SoundStepsAndPickersComeFromTheMenuContent)
{
    auto& editor = openEditor();
    ASSERT_TRUE(editor.widgets().soundPicker.itemCount && editor.widgets().progressionPicker.itemBadge);
    EXPECT_EQ(editor.widgets().soundPicker.itemCount(), static_cast<int>(zembrik2::buildFactorySounds().size()));

    const int before = currentSoundIndex(*processor);
    editor.widgets().topBar.onStep(1);
    EXPECT_EQ(currentSoundIndex(*processor), before + 1);
    editor.widgets().topBar.onStep(-1);
    EXPECT_EQ(currentSoundIndex(*processor), before);

    processor->soundLoad.presetName = "Night";
    EXPECT_EQ(editor.widgets().soundPicker.displayText(), "NIGHT");
}

TEST_F(EditorMenus, ASynthWindowLearnsAgainOnlyWhenItsSoundChanged)
{
    if (! widget_test::hasDisplay())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    zembrik2::test::prepare(*processor, 44100.0, 256);
    auto& editor = openEditor();
    editor.setTopLeftPosition(40, 40);
    editor.addToDesktop(0);
    editor.setVisible(true);

    juce::String error;
    processor->addSynthPlugin(error, racktest::sineRef());
    ASSERT_TRUE(error.isEmpty()) << error;
    auto& slot = *processor->rack.instrumentSlots[0];
    constexpr int notProbed = 0;

    // Opened and closed by the player without a change: the probe does not run.
    editor.openPluginWindow(300);
    ASSERT_EQ(editor.pluginWindows().count(300), 1u);
    EXPECT_EQ(editor.pluginWindows().at(300)->getName(), "Rack Test Sine  -  linked to Zembrik");
    EXPECT_TRUE(editor.pluginWindows().at(300)->frame->isSynth);
    EXPECT_FALSE(editor.glideLearning().probedState().isEmpty());
    slot.glide = notProbed;
    editor.closePluginWindow(300, true);
    EXPECT_EQ(slot.glide, notProbed);

    // The sound changed in its window: closing it probes again.
    editor.openPluginWindow(300);
    racktest::setParameter(*slot.instances.front(), "Range", 1.0f);
    editor.closePluginWindow(300, true);
    EXPECT_NE(slot.glide, notProbed);

    // Closed because the slot is being emptied: never probed.
    editor.openPluginWindow(300);
    racktest::setParameter(*slot.instances.front(), "Range", 0.0f);
    slot.glide = notProbed;
    editor.closePluginWindow(300, false);
    EXPECT_EQ(slot.glide, notProbed);
    EXPECT_TRUE(editor.pluginWindows().empty());
}

} // namespace
