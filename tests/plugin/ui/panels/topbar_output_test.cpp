// The top bar's output slider: jump, drag, fine drag, wheel, double-click, the gestures the
// host sees, and a bar without the parameter.
#include "plugin/ui/panels/topbar_fixtures.h"
#include "ui/panels/TopBar.h"

#include <gtest/gtest.h>

namespace zembrik2ui {
namespace {

using testing::mouseAt;

// Allowed error when comparing normalised values (0 to 1) after float arithmetic.
constexpr float tolerance = 1e-5f;

class OutputSlider : public ::testing::Test {
protected:
    void SetUp() override
    {
        // 980 x 44 matches the face coordinates that every x below uses.
        bar.setBounds(0, 0, 980, 44);
        // The listener stays attached for the whole test; TearDown removes it before the processor
        // is destroyed.
        parameter.addListener(&host);
    }
    void TearDown() override { parameter.removeListener(&host); }

    // setValueNotifyingHost itself reaches the listener. Resetting host afterwards leaves only the
    // gestures and changes of the action under test.
    void setValue(float v) { parameter.setValueNotifyingHost(v); host = {}; }
    float value() const { return parameter.getValue(); }

    // Press at x, drag by dx (optionally with Shift), release.
    void pressDragRelease(float x, float dx, bool shift = false)
    {
        // y = 21 lies inside the output area, which spans y 8 to 36.
        const juce::Point<float> down{x, 21};
        const juce::ModifierKeys mods(juce::ModifierKeys::leftButtonModifier
                                      | (shift ? juce::ModifierKeys::shiftModifier : 0));
        bar.mouseDown(mouseAt(bar, down, mods));
        // The drag is skipped when dx is 0, so that case is a bare press and release.
        if (dx != 0.0f)
            bar.mouseDrag(mouseAt(bar, down + juce::Point<float>(dx, 0), down, mods));
        bar.mouseUp(mouseAt(bar, down + juce::Point<float>(dx, 0), down, mods));
    }

    testing::OutputOnlyProcessor processor;
    juce::RangedAudioParameter& parameter = *processor.output;
    testing::HostRecord host;
    TopBar bar{processor.output};
};

TEST_F(OutputSlider, APressNearTheThumbKeepsTheValueFartherItJumps)
{
    struct Case {
        float x;
        float expected;
    };
    // Value 0.2 puts the thumb's centre line at 745 + 22 = 767.
    const Case cases[] = {
        {767.0f, 0.2f}, {773.0f, 0.2f}, {761.0f, 0.2f},
        {773.5f, (773.5f - 745.0f) / 110.0f}, {760.5f, (760.5f - 745.0f) / 110.0f},
        {740.0f, 0.0f}, {860.0f, 1.0f},   // beyond the track: clamped
    };
    // Every press-release makes one gesture for the host, including ones that leave the value
    // unchanged.
    for (const auto& c : cases) {
        setValue(0.2f);
        pressDragRelease(c.x, 0.0f);
        EXPECT_NEAR(value(), c.expected, tolerance) << c.x;
        EXPECT_EQ(host.gestureBegins, 1) << c.x;
        EXPECT_EQ(host.gestureEnds, 1) << c.x;
    }
}

TEST_F(OutputSlider, DragsMoveByTheTrackOrFinelyWithShift)
{
    struct Case {
        float start, dx;
        bool shift;
        float expected;
    };
    // A plain drag moves by dx / 110 of the range, so 55 takes 0.2 to 0.7. With Shift it moves by
    // dx / 520, so 55 gives about 0.106. Results clamp to 0 and 1.
    const Case cases[] = {
        {0.2f, 55.0f, false, 0.7f},
        {0.2f, 55.0f, true, 0.2f + 55.0f / 520.0f},
        {0.2f, -55.0f, true, 0.2f - 55.0f / 520.0f},
        {0.2f, 200.0f, false, 1.0f},
        {0.2f, -30.0f, false, 0.0f},
        {0.5f, 0.4f, false, 0.5f},  // the distance is rounded to whole units
        {0.5f, 0.6f, false, 0.5f + 1.0f / 110.0f},
    };
    for (const auto& c : cases) {
        setValue(c.start);
        // The press lands on the thumb's centre, 745 + 110 × start, so the press itself causes no
        // jump.
        pressDragRelease(745.0f + 110.0f * c.start, c.dx, c.shift);
        EXPECT_NEAR(value(), c.expected, tolerance) << c.start << " " << c.dx << " " << c.shift;
        EXPECT_EQ(host.gestureBegins, 1);
        EXPECT_EQ(host.gestureEnds, 1);
    }
}

TEST_F(OutputSlider, DraggingShowsTheValueUntilRelease)
{
    setValue(0.5f);
    const juce::Point<float> down{800, 21};
    bar.mouseDown(mouseAt(bar, down));
    // A press alone is not a drag; the first mouseDrag sets dragging and the release clears it.
    EXPECT_FALSE(bar.dragging);
    bar.mouseDrag(mouseAt(bar, {810, 21}, down));
    EXPECT_TRUE(bar.dragging);
    bar.mouseUp(mouseAt(bar, {810, 21}, down));
    EXPECT_FALSE(bar.dragging);
}

TEST_F(OutputSlider, TheWheelStepsAQuarterPerUnitAsOneGesture)
{
    struct Case {
        float start, deltaY;
        bool reversed;
        float expected;
    };
    // The step is a quarter of deltaY: 0.1 gives ±0.025, with the sign flipped when reversed. The
    // result clamps, so 0.99 + 0.025 gives 1.0.
    const Case cases[] = {
        {0.5f, 0.1f, false, 0.525f},
        {0.5f, 0.1f, true, 0.475f},
        {0.5f, -0.2f, false, 0.45f},
        {0.99f, 0.1f, false, 1.0f},
        {0.01f, -0.1f, false, 0.0f},
    };
    for (const auto& c : cases) {
        setValue(c.start);
        juce::MouseWheelDetails wheel{};
        wheel.deltaY = c.deltaY;
        wheel.isReversed = c.reversed;
        bar.mouseWheelMove(mouseAt(bar, {800, 21}), wheel);
        EXPECT_NEAR(value(), c.expected, tolerance) << c.start << " " << c.deltaY << " " << c.reversed;
        EXPECT_EQ(host.gestureBegins, 1);
        EXPECT_EQ(host.gestureEnds, 1);
    }

    setValue(0.5f);
    juce::MouseWheelDetails wheel{};
    wheel.deltaY = 0.1f;
    // x = 400 lies in the menu area, outside the output's 736 to 864, so the wheel changes nothing
    // and opens no gesture.
    bar.mouseWheelMove(mouseAt(bar, {400, 21}), wheel); // not over the slider
    EXPECT_FLOAT_EQ(value(), 0.5f);
    EXPECT_EQ(host.gestureBegins, 0);
}

TEST_F(OutputSlider, DoubleClickGoesBackToZeroDecibels)
{
    setValue(0.3f);
    bar.mouseDoubleClick(mouseAt(bar, {800, 21}));
    EXPECT_FLOAT_EQ(processor.output->get(), 0.0f);
    // The parameter's default is 0 dB, which is the top of the -60 to 0 range.
    EXPECT_FLOAT_EQ(value(), parameter.getDefaultValue());
    EXPECT_EQ(host.gestureBegins, 1);
    EXPECT_EQ(host.gestureEnds, 1);

    setValue(0.3f);
    // x = 700 is in the drag-out area, so a double-click there leaves the output alone.
    bar.mouseDoubleClick(mouseAt(bar, {700, 21}));
    EXPECT_NEAR(value(), 0.3f, tolerance);
}

TEST_F(OutputSlider, ARightClickOpensNoGesture)
{
    setValue(0.2f);
    const juce::ModifierKeys right(juce::ModifierKeys::rightButtonModifier);
    bar.mouseDown(mouseAt(bar, {830, 21}, right)); // no editor around it: no menu either
    // A right press sets no pressed area, so the release that follows has nothing to act on.
    EXPECT_TRUE(bar.pressedArea.isEmpty());
    bar.mouseUp(mouseAt(bar, {830, 21}, right));
    EXPECT_NEAR(value(), 0.2f, tolerance);
    EXPECT_EQ(host.gestureBegins, 0);
    EXPECT_EQ(host.gestureEnds, 0);
}

TEST(OutputSliderWithoutParameter, IgnoresTheMouseAndStillPaints)
{
    // A bar built with a null parameter must take every mouse event without touching a parameter.
    TopBar bar{nullptr};
    bar.setBounds(0, 0, 980, 44);
    const juce::Point<float> down{800, 21};
    bar.mouseDown(mouseAt(bar, down));
    bar.mouseDrag(mouseAt(bar, {850, 21}, down));
    bar.mouseUp(mouseAt(bar, {850, 21}, down));
    bar.mouseDoubleClick(mouseAt(bar, down));
    bar.mouseWheelMove(mouseAt(bar, down), juce::MouseWheelDetails{});
    EXPECT_FALSE(bar.dragging);

    bar.hoverArea = "output";
    // A level above full scale must not paint past the track.
    bar.meterLevel = 2.0f; // clamped to the track
    juce::Image image(juce::Image::ARGB, 980, 44, true);
    juce::Graphics g(image);
    bar.paint(g);
    // The thumb sits at full scale: its body covers x = 855.
    EXPECT_GT(image.getPixelAt(855, 21).getAlpha(), 200);
}

} // namespace
} // namespace zembrik2ui
