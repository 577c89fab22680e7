// Where a plug-in window opens: right or left of the editor, at the display's edge when
// neither side has room, each further window lower, kept within the user area.
#include "ui/rack/WindowPlacement.h"

#include <gtest/gtest.h>

namespace {

using namespace zembrik2ui;

// One 1920x1080 display whose user area runs from row 25 to the bottom, so the top limit in the
// cases below is 25 + 60 = 85.
const std::vector<DisplayArea> oneDisplay{{{0, 0, 1920, 1080}, {0, 25, 1920, 1055}}};

TEST(WindowPlacement, BesideTheEditorWhereThereIsRoom)
{
    // open is the number of plug-in windows already open, scale the editor's view scale.
    struct Case {
        const char* what;
        juce::Rectangle<int> editor;
        int open;
        juce::Point<int> size;
        float scale;
        juce::Rectangle<int> expected;
    };
    // Traced: the editor's right edge 835 + 60 gives x 895; at the right edge, 1185 - 60 - 500
    // gives 625; with neither side free, 1920 - 700 gives 1220; three open windows put 140 at 140
    // + 3 x 40 = 260; a window that would pass the bottom is held at 1080 - 300 = 780.
    const Case cases[] = {
        {"right of the editor", {100, 100, 735, 578}, 0, {400, 300}, 0.75f, {895, 140, 400, 300}},
        {"right, just fitting", {100, 100, 735, 578}, 0, {1025, 300}, 0.75f, {895, 140, 1025, 300}},
        {"left when the editor is at the right edge", {1185, 200, 735, 578}, 0, {500, 300}, 0.75f,
         {625, 240, 500, 300}},
        {"left, just fitting", {560, 200, 1300, 578}, 0, {500, 300}, 0.75f, {0, 240, 500, 300}},
        {"neither side: the display's right edge, lower by scale x 90", {400, 100, 1100, 865}, 0, {700, 300}, 1.0f,
         {1220, 190, 700, 300}},
        {"neither side, at another scale", {400, 100, 1100, 865}, 0, {700, 300}, 1.25f, {1220, 213, 700, 300}},
        {"wider than the display: its left edge", {400, 100, 1100, 865}, 0, {2400, 300}, 1.0f, {0, 190, 2400, 300}},
        {"each open window 40 lower", {100, 100, 735, 578}, 3, {400, 300}, 0.75f, {895, 260, 400, 300}},
        {"never above 60 below the user area's top", {100, -300, 735, 578}, 0, {400, 300}, 0.75f,
         {895, 85, 400, 300}},
        {"kept above the user area's bottom", {100, 700, 735, 578}, 2, {400, 300}, 0.75f, {895, 780, 400, 300}},
        {"taller than the user area: at the top limit", {100, 100, 735, 578}, 0, {400, 1200}, 0.75f,
         {895, 85, 400, 1200}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pluginWindowBounds(c.editor, oneDisplay, c.open, c.size, c.scale), c.expected) << c.what;
}

TEST(WindowPlacement, TheDisplayShowingMostOfTheEditorIsUsed)
{
    // The second display lies right of the first; its user area starts 30 rows down.
    const std::vector<DisplayArea> two{{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}},
                                       {{1920, 0, 1280, 1024}, {1920, 30, 1280, 994}}};
    // Mostly on the second display: placed within it.
    EXPECT_EQ(pluginWindowBounds({1800, 100, 735, 578}, two, 0, {400, 300}, 0.75f), juce::Rectangle<int>(2595, 140, 400, 300));
    // Mostly on the first, running into the second: the window goes left.
    EXPECT_EQ(pluginWindowBounds({1500, 100, 735, 578}, two, 0, {400, 300}, 0.75f), juce::Rectangle<int>(1040, 140, 400, 300));

    // This rectangle spans x 1500 to 2340, so 420 columns lie on each display.
    EXPECT_EQ(userAreaFor({1500, 0, 840, 100}, two), two[1].user) << "equal parts: the later display";
    EXPECT_EQ(userAreaFor({5000, 5000, 100, 100}, two), two[1].user) << "on no display: the last one";
    EXPECT_EQ(userAreaFor({500, 500, 0, 0}, two), two[0].user) << "no size: taken as the origin's corner";
    // With no displays, a 1440x900 area at the origin is the fallback.
    EXPECT_EQ(userAreaFor({0, 0, 100, 100}, {}), juce::Rectangle<int>(0, 0, 1440, 900)) << "no displays";
}

} // namespace
