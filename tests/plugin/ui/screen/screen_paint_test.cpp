// The chord screen painted headless from seeded voice histories, by day and by night.
#include "plugin/image_compare.h"
#include "plugin/ui/screen/screen_fixtures.h"
#include "ui/kit/FaceLayout.h"
#include "ui/kit/Palette.h"
#include "ui/screen/Screen.h"
#include "ui/screen/ScreenPlot.h"

#include <gtest/gtest.h>

namespace zembrik2ui {
namespace {

using testing::seedVoice;
using testing::VoicePoint;

// Fixture that saves the global night flag, forces day for each test and restores the saved flag
// in TearDown, so no test leaks night mode into the next. The screen sits at its face bounds with
// newest column 137 and 1000 columns recorded, so seeded histories cross the ring's wrap.
class ScreenPaint : public ::testing::Test {
protected:
    void SetUp() override
    {
        wasNight = nightFlag();
        setNightFlag(false);
        screen.setBounds(layout::screen.toNearestInt());
        screen.state.newestColumn = 137;
        screen.state.columnCount = 1000;
    }
    void TearDown() override { setNightFlag(wasNight); }

    juce::Image render(float scale = 1.0f)
    {
        // The image is 572 by 316 times the scale, rounded: 858 by 474 at 1.5.
        juce::Image image(juce::Image::ARGB, juce::roundToInt(572 * scale), juce::roundToInt(316 * scale), true);
        juce::Graphics g(image);
        g.addTransform(juce::AffineTransform::scale(scale));
        // Paints the screen directly, outside any component tree, so only the screen's own drawing
        // lands in the image.
        screen.paint(g);
        return image;
    }

    bool wasNight = false;
    Screen screen;
};

TEST_F(ScreenPaint, AStateBreakLeavesNoLineBetweenTheTwoTrails)
{
    // A baseline with no voice seeded, so each comparison counts only pixels the seeded trails
    // add.
    const auto empty = render();
    // The join would be a steep line between positions 199 and 200, from pitch 60 up to 80.
    const auto x = juce::roundToInt(plot::positionX(199.5f));
    const auto yTop = juce::roundToInt(plot::pitchY(76.0f, 50.0f, 86.0f));
    const auto yBottom = juce::roundToInt(plot::pitchY(64.0f, 50.0f, 86.0f));
    // Seven pixels around the jump's x, from pitch 76 down to pitch 64: inside the jump from 60 to
    // 80, clear of both trails' strokes.
    const juce::Rectangle<int> joinArea(x - 3, yTop, 7, yBottom - yTop);

    seedVoice(screen.state, 0, [](int i) { return VoicePoint{i < 200 ? 60.0f : 80.0f, 1.0f, 0.0f, 1}; });
    const auto joined = render();
    EXPECT_GT(differingPixels(empty, joined, joinArea), 10);

    // The same pitches, but the state changes from 1 to 2 at position 200, which must cut the
    // trail instead of joining it.
    seedVoice(screen.state, 0, [](int i) { return VoicePoint{i < 200 ? 60.0f : 80.0f, 1.0f, 0.0f, i < 200 ? 1 : 2}; });
    const auto split = render();
    EXPECT_EQ(differingPixels(empty, split, joinArea), 0);
    // Both trails are there.
    const auto y60 = juce::roundToInt(plot::pitchY(60.0f, 50.0f, 86.0f));
    const auto y80 = juce::roundToInt(plot::pitchY(80.0f, 50.0f, 86.0f));
    EXPECT_GT(differingPixels(empty, split, {150, y60 - 2, 40, 5}), 20);
    EXPECT_GT(differingPixels(empty, split, {350, y80 - 2, 40, 5}), 20);
}

TEST_F(ScreenPaint, NightHasNoGlass)
{
    // hasGlass reflects the last paint, so each flag change is followed by a render before it is
    // checked.
    render();
    EXPECT_TRUE(screen.hasGlass());
    setNightFlag(true);
    render();
    EXPECT_FALSE(screen.hasGlass());
    setNightFlag(false);
    render(1.5f); // a new pixel scale rebuilds too
    EXPECT_TRUE(screen.hasGlass());
}

TEST_F(ScreenPaint, TheScreenTurnsGreyAsTheColourAmountFalls)
{
    auto isNeutral = [](juce::Colour c) {
        return std::abs(c.getRed() - c.getGreen()) <= 2 && std::abs(c.getGreen() - c.getBlue()) <= 2;
    };
    const auto coloured = render();
    screen.state.colourAmount = 0.0f;
    const auto grey = render();
    int colouredPixels = 0;
    // Samples every 20 pixels along row 150, 23 in all: more than 10 must be coloured at full
    // amount, and every one grey within 2 levels at zero amount.
    for (int x = 60; x < 520; x += 20) {
        colouredPixels += isNeutral(coloured.getPixelAt(x, 150)) ? 0 : 1;
        EXPECT_TRUE(isNeutral(grey.getPixelAt(x, 150))) << x;
    }
    EXPECT_GT(colouredPixels, 10);
}

TEST_F(ScreenPaint, TheHeaderShowsTheChordName)
{
    const auto without = render();
    int asked = 0;
    // Counting the calls shows the header asks for the chord name once per paint.
    screen.chordText = [&asked] {
        ++asked;
        return juce::String("Cmaj9");
    };
    const auto with = render();
    EXPECT_EQ(asked, 1);
    EXPECT_GT(differingPixels(without, with, {40, 20, 60, 14}), 10);
}

TEST_F(ScreenPaint, NoteModeDrawsNotesInsteadOfTrails)
{
    const auto empty = render();
    seedVoice(screen.state, 0, [](int) { return VoicePoint{60.0f}; });
    screen.state.now = 30.0;
    // A note from 27 to 29 at pitch 80, with now at 30; its line area starts at time 27.5, away
    // from voice 0's trail at pitch 60.
    screen.state.noteEvents[5] = NoteEvent{27.0, 29.0, 80.0f, 3};
    const auto y60 = juce::roundToInt(plot::pitchY(60.0f, 50.0f, 86.0f));
    const auto y80 = juce::roundToInt(plot::pitchY(80.0f, 50.0f, 86.0f));
    const juce::Rectangle<int> trailArea(300, y60 - 2, 40, 5);
    const juce::Rectangle<int> noteArea(juce::roundToInt(plot::timeX(27.5, 30.0)), y80 - 2, 40, 5);

    const auto trails = render();
    EXPECT_GT(differingPixels(empty, trails, trailArea), 20);
    EXPECT_EQ(differingPixels(empty, trails, noteArea), 0);

    // In note mode the roles swap: the trail area stays empty and the note area is drawn.
    screen.state.noteMode = true;
    const auto notes = render();
    EXPECT_EQ(differingPixels(empty, notes, trailArea), 0);
    EXPECT_GT(differingPixels(empty, notes, noteArea), 20);
}

TEST_F(ScreenPaint, NothingSoundingDrawsOnlyTheBackdropInThePlot)
{
    const auto empty = render();
    // Voices below the drawing level and no sparks: the plot stays as it was.
    seedVoice(screen.state, 2, [](int) { return VoicePoint{70.0f, 0.005f}; });
    const auto quiet = render();
    EXPECT_EQ(differingPixels(empty, quiet, plot::clip), 0);

    // A spark is drawn even then.
    screen.state.sparks.push_back(Spark{300.0f, 150.0f, 0.0f, 0.0f, 1.0f, 3.0f, 0xFFFF6FA8});
    const auto sparked = render();
    EXPECT_GT(differingPixels(empty, sparked, {296, 146, 9, 9}), 4);
}

} // namespace
} // namespace zembrik2ui
