// The top bar's areas, clicks, texts and play glyph, and the small button's click.
#include "plugin/ui/panels/topbar_fixtures.h"
#include "ui/kit/Palette.h"
#include "ui/rack/SmallButton.h"
#include "ui/panels/TopBar.h"

#include <gtest/gtest.h>

#include <vector>

namespace zembrik2ui {
namespace {

using testing::mouseAt;

// areaAt and area are static, so no bar is built. The smaller areas are tested first: prev and
// next lie inside the menu area, yet a point on them returns the arrow.
TEST(TopBar, AreasAreFoundInHitOrder)
{
    struct Case {
        float x, y;
        const char* area;
    };
    // Play spans x from 214 up to but not including 244, so 213.9 and 244 miss. The point 616.5
    // falls between the arrows and returns the menu.
    const Case cases[] = {
        {600, 20, "prev"},  {630, 20, "next"},   {300, 20, "menu"},  {616.5f, 20, "menu"}, // between the arrows
        {229, 20, "play"},  {214, 9, "play"},    {244, 20, ""},      {213.9f, 20, ""},      // right edge is outside
        {700, 20, "drag"},  {800, 20, "output"}, {736, 8, "output"}, {895, 20, "help"},
        {940, 20, "theme"}, {969.9f, 33.9f, "theme"}, {970, 20, ""}, {100, 20, ""},
        {300, 34, ""},      {300, 8.9f, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TopBar::areaAt({c.x, c.y}), c.area) << c.x << ", " << c.y;

    // The menu spans x 256 to 676 and y 9 up to 34, which is why y 34 and y 8.9 miss.
    EXPECT_EQ(TopBar::area("menu"), juce::Rectangle<float>(256, 9, 420, 25));
    EXPECT_EQ(TopBar::area("output"), juce::Rectangle<float>(736, 8, 128, 28));
    // An unknown name gives an empty rectangle.
    EXPECT_TRUE(TopBar::area("volume").isEmpty());
}

class TopBarClicks : public ::testing::Test {
protected:
    void SetUp() override
    {
        bar.setBounds(0, 0, 980, 44);
        bar.onPlay = [this] { calls.push_back("play"); };
        bar.onMenu = [this] { calls.push_back("menu"); };
        bar.onHelp = [this] { calls.push_back("help"); };
        bar.onTheme = [this] { calls.push_back("theme"); };
        // Only the sign of the step is recorded, so the cases check the direction.
        bar.onStep = [this](int d) { calls.push_back(d < 0 ? "step -1" : "step +1"); };
    }

    void click(juce::Point<float> down, juce::Point<float> up)
    {
        bar.mouseDown(mouseAt(bar, down));
        // pressedArea is read between press and release, while it is still held.
        pressedWhileHeld = bar.pressedArea;
        bar.mouseUp(mouseAt(bar, up, down));
    }

    TopBar bar{nullptr};
    std::vector<std::string> calls;
    juce::String pressedWhileHeld;
};

TEST_F(TopBarClicks, EachAreaCallsItsCallbackWhenReleasedInside)
{
    struct Case {
        juce::Point<float> down, up;
        std::vector<std::string> calls;
    };
    // A callback runs only when press and release fall in the same area. Prev to next, or play to
    // menu, runs nothing.
    const Case cases[] = {
        {{600, 20}, {600, 20}, {"step -1"}}, // inside both "menu" and "prev"
        {{630, 20}, {620, 30}, {"step +1"}},
        {{400, 20}, {500, 25}, {"menu"}},
        {{229, 20}, {229, 20}, {"play"}},
        {{229, 20}, {300, 20}, {}},          // pressed on play, released on the menu
        {{600, 20}, {630, 20}, {}},          // prev to next
        {{895, 20}, {895, 20}, {"help"}},
        {{940, 20}, {960, 30}, {"theme"}},
        {{700, 20}, {700, 20}, {}},          // the drag-out area has no click
        {{100, 20}, {100, 20}, {}},
    };
    for (const auto& c : cases) {
        calls.clear();
        click(c.down, c.up);
        EXPECT_EQ(calls, c.calls) << c.down.toString() << " -> " << c.up.toString();
        // The pressed area is cleared on every release, whether or not a callback ran.
        EXPECT_TRUE(bar.pressedArea.isEmpty());
    }
}

TEST_F(TopBarClicks, ThePressedAreaIsHeldUntilRelease)
{
    click({600, 20}, {600, 20});
    // The arrow is remembered as pressed even though the point also lies in the menu area.
    EXPECT_EQ(pressedWhileHeld, "prev"); // painted as the menu area pressed
}

// A bar with only some callbacks set calls those and passes over the others: every area
// is pressed and let go, and only the play area reaches a callback.
TEST_F(TopBarClicks, MissingCallbacksAreSkipped)
{
    TopBar sparse{nullptr};
    sparse.setBounds(0, 0, 980, 44);
    // Only onPlay is set; releasing on areas with no callback must simply do nothing.
    sparse.onPlay = [this] { calls.push_back("play"); };
    struct Case {
        float x;
        const char* area;
    };
    const Case cases[] = {{229, "play"},   {400, "menu"},   {600, "prev"}, {630, "next"},
                          {700, "drag"},   {800, "output"}, {895, "help"}, {940, "theme"}};
    for (const auto& c : cases) {
        sparse.mouseDown(mouseAt(sparse, {c.x, 20}));
        // Every area, including drag and output, is held as pressed on a left press.
        EXPECT_EQ(sparse.pressedArea, c.area);
        sparse.mouseUp(mouseAt(sparse, {c.x, 20}));
        EXPECT_TRUE(sparse.pressedArea.isEmpty()) << c.area;
    }
    EXPECT_EQ(calls, std::vector<std::string>{"play"});
}

TEST(TopBar, DragOutStartsOnceAtFiveUnits)
{
    TopBar bar{nullptr};
    bar.setBounds(0, 0, 980, 44);
    int fetched = 0;
    // Counts each fetch of the file. The empty File returned means there is nothing to drag.
    bar.getMidiFile = [&fetched] {
        ++fetched;
        return juce::File(); // no progression: no drag begins
    };
    const juce::Point<float> down{700, 20};
    bar.mouseDown(mouseAt(bar, down));
    // The distance is sqrt(3² + 3²) ≈ 4.24, which rounds to 4 and stays below the threshold of 5.
    bar.mouseDrag(mouseAt(bar, {703, 23}, down)); // 4.24 rounds to 4
    EXPECT_EQ(fetched, 0);
    bar.mouseDrag(mouseAt(bar, {703, 24}, down)); // 5
    // At (3, 4) the distance is exactly 5: the file is fetched once and the press stops being a
    // click.
    EXPECT_EQ(fetched, 1);
    EXPECT_TRUE(bar.pressedArea.isEmpty());
    bar.mouseDrag(mouseAt(bar, {710, 30}, down));
    // Moves after the drag has begun do not fetch again.
    EXPECT_EQ(fetched, 1);
    bar.mouseUp(mouseAt(bar, {710, 30}, down));
}

TEST(TopBar, Texts)
{
    TopBar::Shown shown;
    // A default Shown gives "INIT".
    EXPECT_EQ(TopBar::titleText(shown), "INIT");
    shown.selectedProgression = 3;
    shown.progressionTitle = "Newton's Prism";
    EXPECT_EQ(TopBar::titleText(shown), "NEWTON'S PRISM");

    struct Case {
        const char* preset;
        const char* factory;
        const char* shown;
    };
    // The preset name wins over the factory name, and both are upper-cased. Up to 18 characters
    // show whole; longer names keep 17 and add ".", as in "A VERY LONG PRESE.".
    const Case cases[] = {
        {"", "Zembrik saw", "ZEMBRIK SAW"},
        {"my pad", "ZEMBRIK SAW", "MY PAD"},                    // a preset wins
        {"", "EIGHTEEN CHARS ABC", "EIGHTEEN CHARS ABC"},       // 18: whole
        {"", "NINETEEN CHARS ABCD", "NINETEEN CHARS AB."},      // 19: 17 and "."
        {"a very long preset name indeed", "", "A VERY LONG PRESE."},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        shown.presetName = c.preset;
        shown.factorySoundName = c.factory;
        EXPECT_EQ(TopBar::soundText(shown), c.shown) << c.preset << "|" << c.factory;
    }
}

TEST(TopBar, ThePlayGlyphIsFilledRedOnlyWhilePlaying)
{
    const bool wasNight = nightFlag();
    // The day palette is fixed so the colour compared below holds. The previous flag is restored
    // at the end, and failed EXPECTs do not stop the test before that.
    setNightFlag(false);
    TopBar bar{nullptr};
    bar.setBounds(0, 0, 980, 44);
    auto glyphCentre = [&bar] {
        juce::Image image(juce::Image::ARGB, 980, 44, true);
        juce::Graphics g(image);
        bar.paint(g);
        // (229, 21) lies at the play glyph's centre.
        return image.getPixelAt(229, 21);
    };
    EXPECT_NE(glyphCentre(), juce::Colour(0xFFE24A46u));
    bar.shown.progressionPlaying = true;
    EXPECT_EQ(glyphCentre(), juce::Colour(0xFFE24A46u));
    setNightFlag(wasNight);
}

TEST(TopBar, Tooltips)
{
    TopBar bar{nullptr};
    // With no hover area there is no tooltip.
    EXPECT_EQ(bar.getTooltip(), "");
    bar.hoverArea = "play";
    EXPECT_EQ(bar.getTooltip(), "PLAY the progression, with its own glide and move");
    bar.shown.progressionPlaying = true;
    EXPECT_EQ(bar.getTooltip(), "STOP the progression");
    bar.hoverArea = "next";
    EXPECT_EQ(bar.getTooltip(), "The sound before / after");
    bar.hoverArea = "output";
    EXPECT_EQ(bar.getTooltip(), "OUTPUT: the volume of Zembrik (double-click: 0 dB)");
}

TEST(SmallButton, ClicksOnlyWhenReleasedInside)
{
    SmallButton button;
    button.setBounds(0, 0, 30, 24);
    int clicks = 0;
    // With onClick unset, a release inside does nothing.
    button.mouseUp(mouseAt(button, {10, 10})); // no callback yet: nothing happens
    button.onClick = [&clicks] { ++clicks; };
    button.mouseUp(mouseAt(button, {10, 10}));
    // x = 31 is past the width of 30 and y = -1 is above the top, so neither release clicks.
    button.mouseUp(mouseAt(button, {31, 10}));
    button.mouseUp(mouseAt(button, {10, -1}));
    EXPECT_EQ(clicks, 1);
}

} // namespace
} // namespace zembrik2ui
