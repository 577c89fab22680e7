// The theme's colours and the one way widgets change a parameter.
#include "ui/kit/ParameterGesture.h"
#include "ui/kit/Palette.h"

#include "plugin/processor/bare_processor.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace zembrik2ui;

TEST(UiKitPalette, FollowsTheProcessWideNightFlag)
{
    // The night flag is shared by the whole process, so its value is saved here and put back at
    // the end; otherwise later tests in the same process would see whichever palette this one
    // left.
    const bool before = nightFlag();
    setNightFlag(false);
    EXPECT_EQ(palette()[0], juce::Colour(0xff5d5d60));
    EXPECT_EQ(palette()[6], juce::Colour(0xffe6e6e7));
    // palette() with no argument must return the very table that palette(flag) returns for the
    // current flag, so the addresses are compared, not just the colours.
    EXPECT_EQ(&palette(), &palette(false));
    setNightFlag(true);
    EXPECT_EQ(palette()[0], juce::Colour(0xffeeebe5));
    EXPECT_EQ(palette()[6], juce::Colour(0xff141415));
    EXPECT_EQ(palette()[2], juce::Colour(0xffe24a46)); // the red is the same in both
    EXPECT_EQ(&palette(), &palette(true));
    setNightFlag(before);
}

TEST(UiKitPalette, WaveGradientRunsAcrossTheAreaFromAmberToBlue)
{
    // The area is x 100, y 50, width 400, height 20, so the line runs along the vertical middle y
    // = 50 + 20/2 = 60, from x = 100 to x = 100 + 400 = 500.
    const auto gradient = waveGradient({100.0f, 50.0f, 400.0f, 20.0f});
    EXPECT_EQ(gradient.point1, juce::Point<float>(100.0f, 60.0f));
    EXPECT_EQ(gradient.point2, juce::Point<float>(500.0f, 60.0f));
    EXPECT_FALSE(gradient.isRadial);
    EXPECT_EQ(gradient.getNumColours(), 9);
    EXPECT_EQ(gradient.getColourAtPosition(0.0), juce::Colour(0xfff0ad3c));
    EXPECT_EQ(gradient.getColourAtPosition(0.48), juce::Colour(0xfffc87a7));
    EXPECT_EQ(gradient.getColourAtPosition(1.0), juce::Colour(0xff6c97d8));
}

using ParameterOwner = zembrik::test::BareProcessor;

// Records every listener call as text in arrival order, so the whole sequence of gesture and value
// calls can be compared in one check.
struct GestureLog : juce::AudioProcessorParameter::Listener {
    void parameterValueChanged(int, float value) override { events.push_back("value " + juce::String(value)); }
    void parameterGestureChanged(int, bool starting) override { events.push_back(starting ? "begin" : "end"); }
    std::vector<juce::String> events;
};

TEST(UiKitParameter, ChangeIsOneGestureAroundTheNormalisedValue)
{
    ParameterOwner owner;
    // With a range of 0 to 100, normalised 0.25 is plain 25.
    auto* glide = new juce::AudioParameterFloat(juce::ParameterID("glide", 1), "Glide", 0.0f, 100.0f, 10.0f);
    // The processor takes ownership of glide, so the raw pointer stays valid while owner lives.
    owner.addParameter(glide);
    GestureLog log;
    glide->addListener(&log);

    setParameterWithGesture(*glide, 0.25f);

    EXPECT_EQ(log.events, (std::vector<juce::String> {"begin", "value 0.25", "end"}));
    EXPECT_FLOAT_EQ(glide->get(), 25.0f);
    // log is destroyed before owner and glide, so the listener is removed first; without this the
    // parameter would keep a pointer to a dead object.
    glide->removeListener(&log);
}

} // namespace
