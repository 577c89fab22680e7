// The rack path on a display: the project's test effect, found by the bundle scan in the
// user's VST3 folder, added through the rack menu's result; its window opened beside the
// editor, listed as a jack, closed by the rack menu, a jack, its close button and its removal.
#include "plugin/ui/editor/editor_fixture.h"
#include "plugin/processor/processor_fixture.h"
#include "plugin/processor/rack/rack_test_plugins.h"
#include "plugin/ui/face/widget_support.h"

#include "ui/rack/BundleScan.h"
#include "ui/rack/RackMenu.h"
#include "ui/rack/WindowPlacement.h"

#include <algorithm>
#include <filesystem>

namespace {

using namespace editor_test;
using namespace zembrik2ui;

struct RackWindows : EditorFixture {
    std::vector<zembrik2::PluginRef> effects;

    void SetUp() override
    {
        EditorFixture::SetUp();
        namespace fs = std::filesystem;
        const fs::path vst3 = fs::path(home.getFullPathName().toStdString()) / ".vst3";
        fs::create_directories(vst3);
        fs::create_directory_symlink(ZEMBRIK_RACK_GAIN_BUNDLE, vst3 / "Rack Test Gain.vst3");
        zembrik2::test::prepare(*processor, 44100.0, 256);
    }

    // The rack menu's effect list as showPlusMenu builds it, and the test effect's place in it.
    int gainIndex()
    {
        effects = scanPluginBundles(false);
        sortByMaker(effects);
        const auto found = std::find_if(effects.begin(), effects.end(),
                                        [](const auto& ref) { return ref.name == "Rack Test Gain"; });
        return found == effects.end() ? -1 : static_cast<int>(found - effects.begin());
    }
};

TEST_F(RackWindows, TheTestEffectIsAddedAndItsWindowOpensBesideTheEditor)
{
    if (! widget_test::hasDisplay())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    auto& editor = openEditor();
    editor.setTopLeftPosition(40, 40);
    editor.addToDesktop(0);
    editor.setVisible(true);

    const int i = gainIndex();
    ASSERT_GE(i, 0) << "the scan did not find the test effect in ~/.vst3";
    EXPECT_EQ(effects[static_cast<size_t>(i)].maker, unknownMaker) << "its bundle carries no description";

    editor.chooseFromRackMenu(rackMenuIds::firstAdd + i, effects, hostedEntries(*processor));
    ASSERT_TRUE(processor->rack.fxSlots[0]->hasInstance());
    EXPECT_EQ(processor->rack.rackOrder.back(), 0);

    ASSERT_EQ(editor.pluginWindows().count(0), 1u);
    auto& window = *editor.pluginWindows().at(0);
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.getName(), "Rack Test Gain  -  linked to Zembrik");
    EXPECT_EQ(window.frame->kind, "FX");
    const auto expected = pluginWindowBounds(editor.getScreenBounds(), desktopDisplays(), 0,
                                             {window.getWidth(), window.getHeight()}, editor.view().scale);
    EXPECT_EQ(window.getBounds(), expected);
    EXPECT_TRUE(
        window.getX() >= editor.getScreenBounds().getRight() + 60 || window.getRight() <= editor.getScreenX() - 60
        || window.getRight() == juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea.getRight())
        << "beside the editor";

    auto jacks = editor.getJacks();
    ASSERT_EQ(jacks.size(), 1u);
    EXPECT_EQ(jacks[0].key, 0);
    EXPECT_EQ(jacks[0].name, "Rack Test Gain");
    EXPECT_FALSE(jacks[0].isSynth);
    EXPECT_TRUE(jacks[0].windowOpen);

    // Opening it again only brings it to the front.
    editor.openPluginWindow(0);
    EXPECT_EQ(editor.pluginWindows().size(), 1u);

    // The rack menu's entry hides it, a jack shows it again.
    editor.chooseFromRackMenu(rackMenuIds::firstToggle, effects, hostedEntries(*processor));
    EXPECT_TRUE(editor.pluginWindows().empty());
    EXPECT_FALSE(editor.getJacks()[0].windowOpen);
    editor.onJackClicked(0);
    ASSERT_EQ(editor.pluginWindows().count(0), 1u);

    // Its close button deletes it from a posted call, not inside the button's callback.
    editor.pluginWindows().at(0)->closeButtonPressed();
    EXPECT_EQ(editor.pluginWindows().size(), 1u);
    EXPECT_TRUE(widget_test::runMessagesUntil([&] { return editor.pluginWindows().empty(); }));

    // Removing the effect closes its window through the processor's removal callback.
    editor.onJackClicked(0);
    ASSERT_EQ(editor.pluginWindows().count(0), 1u);
    editor.chooseFromRackMenu(rackMenuIds::firstRemove, effects, hostedEntries(*processor));
    EXPECT_TRUE(editor.pluginWindows().empty());
    EXPECT_FALSE(processor->rack.fxSlots[0]->hasInstance());
    EXPECT_TRUE(editor.getJacks().empty());
}

TEST_F(RackWindows, EachFurtherWindowOpensLowerAndTheEditorClosesThemAll)
{
    if (! widget_test::hasDisplay())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    auto& editor = openEditor();
    editor.setTopLeftPosition(40, 40);
    editor.addToDesktop(0);
    editor.setVisible(true);

    const int i = gainIndex();
    ASSERT_GE(i, 0);
    editor.chooseFromRackMenu(rackMenuIds::firstAdd + i, effects, hostedEntries(*processor));
    editor.chooseFromRackMenu(rackMenuIds::firstAdd + i, effects, hostedEntries(*processor));
    ASSERT_EQ(editor.pluginWindows().size(), 2u);
    const auto first = editor.pluginWindows().at(0)->getBounds();
    const auto second = editor.pluginWindows().at(1)->getBounds();
    EXPECT_EQ(second.getX(), first.getX());
    EXPECT_EQ(second.getY(), std::min(first.getY() + 40, second.getY())) << "40 lower unless held at the bottom";
    EXPECT_GE(second.getY(), first.getY());

    // An empty slot or an unknown key opens nothing.
    editor.openPluginWindow(4);
    editor.openPluginWindow(300);
    editor.openPluginWindow(42);
    EXPECT_EQ(editor.pluginWindows().size(), 2u);

    juce::Component::SafePointer<juce::Component> window(editor.pluginWindows().at(0).get());
    openedEditor.reset();
    EXPECT_EQ(window, nullptr) << "the editor takes its plug-in windows with it";
}

} // namespace
