// The face knob: where its pointer points, what it greys out and writes, the slider's area,
// and that every change reaches the host as one gesture.
#include "processor/Zembrik2Processor.h"
#include "ui/kit/FaceImages.h"
#include "ui/kit/Palette.h"
#include "ui/face/Knob.h"
#include "plugin/ui/face/widget_support.h"

#include <gtest/gtest.h>

namespace {

using zembrik2ui::face::Knob;
using namespace widget_test;
// The pointer angles below are compared in multiples of pi.
constexpr float pi = juce::MathConstants<float>::pi;

struct KnobTest : ::testing::Test {
    zembrik2::Zembrik2Processor processor;

    // This dereferences the lookup, so every id used must be a parameter of the processor.
    juce::RangedAudioParameter& parameter(const char* id) { return *processor.parameters.getParameter(id); }

    // A knob placed as the layout places it: bounds on the grid, then resized().
    std::unique_ptr<Knob> place(const char* id, int kind, juce::Point<float> centre, float radius,
                                juce::Rectangle<int> bounds)
    {
        // The bounds are set before kind, centre and radius, and resized() runs last. resized()
        // lays out the slider from those fields, and the slider's area depends on them.
        auto knob = std::make_unique<Knob>(processor.parameters, id, "Name");
        knob->setBounds(bounds);
        knob->kind = kind;
        knob->centre = centre;
        knob->radius = radius;
        knob->resized();
        // The value bubble is a desktop window; these tests run without one.
        knob->slider.setPopupDisplayEnabled(false, false, nullptr);
        return knob;
    }
};

// A pixel on an antialiased stroke: mostly covered, in the stroke's colour.
bool strokeOf(juce::Colour pixel, juce::Colour stroke)
{
    // 0xc0 asks for about three quarters coverage. The colour is compared opaque, within 10 levels
    // on each channel.
    return pixel.getAlpha() >= 0xc0 && closeTo(pixel.withAlpha(1.0f), stroke, 10);
}

// A pixel at a distance from the centre along the pointer, in the knob's own coordinates.
juce::Point<int> alongPointer(const Knob& knob, float value, float distance)
{
    // The angle runs clockwise from straight up, so x uses sin and y uses -cos (screen y grows
    // downwards). For value 0 the angle is 1.25π, giving (-0.707, 0.707), which is lower left.
    // centre is in layout coordinates, so the knob's position is subtracted.
    const float a = Knob::pointerAngle(value);
    const auto p = knob.centre - knob.getPosition().toFloat() + juce::Point<float>(std::sin(a), -std::cos(a)) * distance;
    return p.roundToInt();
}

TEST_F(KnobTest, PointerPointsLowerLeftUpAndLowerRight)
{
    // The sweep runs from 1.25π to 2.75π, 1.5π in all, with the middle value pointing straight up.
    EXPECT_FLOAT_EQ(Knob::pointerAngle(0.0f), 1.25f * pi);
    EXPECT_FLOAT_EQ(Knob::pointerAngle(0.5f), 2.0f * pi);
    EXPECT_FLOAT_EQ(Knob::pointerAngle(1.0f), 2.75f * pi);

    struct Case {
        bool dark;
        juce::Colour pointer;
    };
    for (const Case c : {Case{false, juce::Colour(0xfff5f5f5)}, Case{true, juce::Colour(0xff333336)}}) {
        auto knob = place("glideCascade", Knob::circular, {50, 452}, 17, {24, 426, 52, 52});
        knob->dark = c.dark;
        for (const float v : {0.0f, 0.5f, 1.0f}) {
            parameter("glideCascade").setValueNotifyingHost(v);
            const auto image = paintToImage(*knob);
            // The pixel is sampled at 0.58 of the radius, on the pointer. The other two directions
            // must stay clear, which shows that one pointer is drawn.
            const auto on = alongPointer(*knob, v, 0.58f * 17.0f);
            EXPECT_TRUE(strokeOf(image.getPixelAt(on.x, on.y), c.pointer)) << "value " << v;
            for (const float other : {0.0f, 0.5f, 1.0f})
                if (other != v) {
                    const auto off = alongPointer(*knob, other, 0.58f * 17.0f);
                    EXPECT_TRUE(isClear(image, off.x, off.y)) << "value " << v << " at " << other;
                }
        }
    }

    auto large = place("glide", Knob::large, {116, 282}, 74, {38, 204, 156, 156});
    for (const float v : {0.0f, 0.5f, 1.0f}) {
        parameter("glide").setValueNotifyingHost(v);
        const auto image = paintToImage(*large);
        const auto on = alongPointer(*large, v, 64.5f - 6.5f);
        EXPECT_TRUE(strokeOf(image.getPixelAt(on.x, on.y), juce::Colour(0xff4f8fd6))) << "value " << v;
    }
}

TEST_F(KnobTest, OnlyDimmedRoundKnobsAreGreyedOut)
{
    struct Case {
        int kind;
        bool greyed;
    };
    for (const Case c : {Case{Knob::circular, true}, Case{Knob::large, true}, Case{Knob::drawing, false},
                         Case{Knob::onOff, false}}) {
        // The large knob as the glide knob; the others on a 52-unit square.
        const bool large = c.kind == Knob::large;
        auto knob = large ? place("delayPingPong", c.kind, {116, 282}, 74, {38, 204, 156, 156})
                          : place("delayPingPong", c.kind, {50, 452}, 17, {24, 426, 52, 52});
        // This is the centre of the knob's own area, half of 156 or half of 52.
        const int middle = large ? 78 : 26;
        parameter("delayPingPong").setValueNotifyingHost(0.0f);
        // At an alpha of 0.3 the round kinds lay a grey disc (palette entry 6 at 0x8c) over the
        // centre. The other kinds leave the centre transparent, and so do all kinds at full alpha.
        knob->setAlpha(0.3f);
        const auto centre = paintToImage(*knob).getPixelAt(middle, middle);
        if (c.greyed)
            EXPECT_TRUE(closeTo(centre, zembrik2ui::palette()[6].withAlpha((juce::uint8) 0x8c), 2)) << c.kind;
        else
            EXPECT_EQ(centre.getAlpha(), 0) << c.kind;

        knob->setAlpha(1.0f);
        EXPECT_EQ(paintToImage(*knob).getPixelAt(middle, middle).getAlpha(), 0) << "enabled " << c.kind;
    }
}

TEST_F(KnobTest, SwitchShowsOffOnOrItsValueAndLightsAboveHalf)
{
    // The ping-pong switch in the sound panel.
    auto knob = place("delayPingPong", Knob::onOff, {754.64f, 706}, 12, {732, 680, 44, 80});
    knob->faceKind = 4;
    knob->valuePos = {754.64f, 750};
    struct Case {
        float value;
        const char* text;
        bool lit;
    };
    // A value of 0.5 still reads OFF and is unlit. Only values above half light the switch, and
    // any value other than 0 and 1 shows as a percentage.
    for (const Case c : {Case{0.0f, "OFF", false}, Case{0.5f, "OFF", false}, Case{0.75f, "75%", true},
                         Case{1.0f, "ON", true}}) {
        parameter("delayPingPong").setValueNotifyingHost(c.value);
        EXPECT_EQ(knob->shownValueText(), c.text);
        const auto image = paintToImage(*knob);
        // A point of the lit switch face well away from the value text.
        EXPECT_EQ(image.getPixelAt(22, 20).getAlpha() == 255, c.lit) << c.value;
    }

    auto round = place("glideCascade", Knob::circular, {50, 452}, 17, {24, 426, 52, 52});
    parameter("glideCascade").setValueNotifyingHost(0.5f);
    EXPECT_EQ(round->shownValueText(), "50%");
    // The bubble shows the name in capitals, two spaces, then the percent with a space before the
    // sign.
    EXPECT_EQ(round->bubbleText(round->slider.getValue()), "NAME  50 %");
    // The slider asks for the bubble's text of a new value before the parameter has it.
    EXPECT_EQ(round->slider.getTextFromValue(0.75), "NAME  75 %");
}

TEST_F(KnobTest, SliderAreaFollowsKindAndRadius)
{
    struct Case {
        int kind;
        float radius;
        juce::Rectangle<int> area;   // in the knob's own coordinates
    };
    // A round slider is a square of side 2 × (radius + 3), centred on the knob. With radius 14
    // that is 34, starting at 22 - 17 = 5. Drawing knobs span the full width, and switches are 30
    // × 32.
    for (const Case c : {Case{Knob::circular, 14, {5, 5, 34, 34}}, Case{Knob::circular, 12, {7, 7, 30, 30}},
                         Case{Knob::drawing, 12, {0, 5, 44, 34}}, Case{Knob::onOff, 12, {7, 7, 30, 32}}}) {
        auto knob = place("glideCascade", c.kind, {22, 22}, c.radius, {0, 0, 44, 44});
        EXPECT_EQ(knob->slider.getBounds(), c.area) << c.kind << " r " << c.radius;
    }
}

TEST_F(KnobTest, ADragIsOneGesture)
{
    auto knob = place("glideCascade", Knob::circular, {50, 452}, 17, {24, 426, 52, 52});
    auto& p = parameter("glideCascade");
    p.setValueNotifyingHost(0.0f);
    GestureRecorder recorder(p);
    auto& s = knob->slider;
    const juce::Point<float> down(20, 20);
    s.mouseDown(mouseAt(s, down));
    for (const float up : {10.0f, 30.0f, 55.0f})
        s.mouseDrag(mouseAt(s, down - juce::Point<float>(0, up), down));
    s.mouseUp(mouseAt(s, down - juce::Point<float>(0, 55), down));

    // Three drag steps still give only one begin and one end around the value.
    EXPECT_EQ(recorder.events, (std::vector<juce::String>{"begin", "value", "end"}));
    // 55 pixels give a quarter of the range, so the full range takes about 220 pixels.
    EXPECT_NEAR(p.getValue(), 55.0f / 220.0f, 0.01f);
}

TEST_F(KnobTest, SwitchTogglesOnAClickReleasedInsideOnly)
{
    auto knob = place("delayPingPong", Knob::onOff, {754.64f, 706}, 12, {732, 680, 44, 80});
    auto& p = parameter("delayPingPong");
    p.setValueNotifyingHost(0.0f);
    GestureRecorder recorder(p);
    auto& s = knob->slider;
    const juce::Point<float> inside(15, 15);

    s.mouseDown(mouseAt(s, inside));
    s.mouseDrag(mouseAt(s, inside - juce::Point<float>(0, 40), inside));
    s.mouseUp(mouseAt(s, inside + juce::Point<float>(0, 40), inside));
    // A press that is dragged off and released outside neither toggles nor opens a gesture.
    EXPECT_EQ(p.getValue(), 0.0f) << "dragged away and released outside";
    EXPECT_TRUE(recorder.events.empty());

    s.mouseDown(mouseAt(s, inside));
    s.mouseUp(mouseAt(s, inside));
    EXPECT_EQ(p.getValue(), 1.0f);
    s.mouseDown(mouseAt(s, inside));
    s.mouseUp(mouseAt(s, inside));
    EXPECT_EQ(p.getValue(), 0.0f);
    // Each click inside toggles once, 0 to 1 and back, and each toggle is its own gesture.
    EXPECT_EQ(recorder.events, (std::vector<juce::String>{"begin", "value", "end", "begin", "value", "end"}));
}

// ---- the parameter menu ------------------------------------------------------------------

struct HostMenu : juce::HostProvidedContextMenu {
    explicit HostMenu(int& shown)
        : shownCount(shown)
    {
    }
    juce::PopupMenu getEquivalentPopupMenu() const override { return {}; }
    void showNativeMenu(juce::Point<int>) const override { ++shownCount; }
    int& shownCount;
};

struct HostContext : juce::AudioProcessorEditorHostContext {
    std::unique_ptr<juce::HostProvidedContextMenu> getContextMenuForParameter(
        const juce::AudioProcessorParameter*) const override
    {
        // Each menu returned is bound to shown. shown is mutable because this getter is const.
        return std::make_unique<HostMenu>(shown);
    }
    mutable int shown = 0;
};

// An editor with nothing added, needed only so that the knob has a parent with a host context to
// ask.
struct TestEditor : juce::AudioProcessorEditor {
    explicit TestEditor(juce::AudioProcessor& p)
        : juce::AudioProcessorEditor(p)
    {
    }
};

TEST_F(KnobTest, RightClickShowsTheHostsMenuWhereTheHostOffersOne)
{
    HostContext host;
    TestEditor editor(processor);
    editor.setHostContext(&host);
    auto knob = place("glideCascade", Knob::circular, {50, 452}, 17, {24, 426, 52, 52});
    editor.addAndMakeVisible(*knob);
    // With a host context, a right-click goes to the host's menu and opens no list of the knob's
    // own.
    knob->slider.mouseDown(mouseAt(knob->slider, {20, 20}, {20, 20}, juce::ModifierKeys::rightButtonModifier));
    EXPECT_EQ(host.shown, 1);
    EXPECT_EQ(openListWindow(), nullptr);
    editor.removeChildComponent(knob.get());
}

TEST_F(KnobTest, ResetToDefaultIsOneGesture)
{
    // The knob's own list is a desktop window, so this test needs a display.
    if (! hasDisplay())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    auto knob = place("glideCascade", Knob::circular, {50, 452}, 17, {24, 426, 52, 52});
    auto& p = parameter("glideCascade");
    p.setValueNotifyingHost(0.8f);
    GestureRecorder recorder(p);

    knob->slider.mouseDown(mouseAt(knob->slider, {20, 20}, {20, 20}, juce::ModifierKeys::rightButtonModifier));
    ASSERT_TRUE(runMessagesUntil([] { return openListWindow() != nullptr; }));
    // Item 1 of the list resets the value to the default, all inside a single gesture.
    ASSERT_TRUE(pickFromOpenList(1));
    ASSERT_TRUE(runMessagesUntil([&] { return ! recorder.events.empty(); }));
    EXPECT_EQ(p.getValue(), p.getDefaultValue());
    EXPECT_EQ(recorder.events, (std::vector<juce::String>{"begin", "value", "end"}));

    // A knob deleted while its menu is open ignores the answer.
    p.setValueNotifyingHost(0.8f);
    knob->slider.mouseDown(mouseAt(knob->slider, {20, 20}, {20, 20}, juce::ModifierKeys::rightButtonModifier));
    ASSERT_TRUE(runMessagesUntil([] { return openListWindow() != nullptr; }));
    // The knob is destroyed while its menu is open, and the pick is made afterwards. Running
    // messages for 100 ms gives any late reply time to arrive, and the value must still be 0.8.
    knob.reset();
    ASSERT_TRUE(pickFromOpenList(1));
    runMessagesFor(100);
    EXPECT_EQ(p.getValue(), 0.8f);
}

} // namespace
