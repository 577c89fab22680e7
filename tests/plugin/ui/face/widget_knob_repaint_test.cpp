// A repaint of part of the face shows a knob exactly as a paint of the whole face does: where
// the repainted area begins changes no pixel of the pointer's antialiased edges. (The face
// repairs what a closing bubble or list covered by repainting that area alone.)
#include "processor/Zembrik2Processor.h"
#include "ui/face/Knob.h"
#include "plugin/ui/face/widget_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

using zembrik2ui::face::Knob;

// The face under the knobs: opaque, so every pixel compared is a colour on the screen.
struct Plate : juce::Component {
    void paint(juce::Graphics& g) override { g.fillAll(juce::Colour(0xff2a2a2d)); }
};

// An area of the window painted as the window repaints it: into an image of the area's size
// whose origin is the area's corner, clipped to the area.
juce::Image paintArea(juce::Component& window, juce::Rectangle<int> area)
{
    juce::Image image(juce::Image::RGB, area.getWidth(), area.getHeight(), true);
    juce::LowLevelGraphicsSoftwareRenderer context(image, -area.getPosition(), juce::RectangleList<int>(image.getBounds()));
    juce::Graphics g(context);
    window.paintEntireComponent(g, true);
    return image;
}

// The pixel of an area repainted alone that differs most from the whole paint: how many
// levels apart (0..255, on any channel), and where.
struct Difference {
    int levels = 0;
    std::string where;
};

Difference compare(const juce::Image& whole, const juce::Image& part, juce::Rectangle<int> area, Difference worst)
{
    for (int y = 0; y < area.getHeight(); ++y)
        for (int x = 0; x < area.getWidth(); ++x) {
            const auto a = whole.getPixelAt(area.getX() + x, area.getY() + y), b = part.getPixelAt(x, y);
            const int levels = std::max({std::abs(a.getRed() - b.getRed()), std::abs(a.getGreen() - b.getGreen()),
                                         std::abs(a.getBlue() - b.getBlue())});
            if (levels > worst.levels)
                worst = {levels, "pixel (" + std::to_string(area.getX() + x) + ", " + std::to_string(area.getY() + y)
                                     + ") repainted with the area at (" + std::to_string(area.getX()) + ", "
                                     + std::to_string(area.getY()) + "): " + a.toDisplayString(false).toStdString()
                                     + " became " + b.toDisplayString(false).toStdString()};
        }
    return worst;
}

struct KnobRepaintTest : ::testing::Test {
    zembrik2::Zembrik2Processor processor;
};

TEST_F(KnobRepaintTest, APartialRepaintShowsThePointerAsAWholePaintDoes)
{
    // Knobs placed as the layout places them (design grid), at editor scales: the default, a
    // smaller and a larger one.
    struct Case {
        const char* id;
        int kind;
        juce::Point<float> centre;
        float radius;
        juce::Rectangle<int> bounds;
        bool dark;
        float alpha;     // below one: dimmed
        int tolerance;   // levels
    };
    // A dimmed knob is painted by JUCE into a layer that it lays on the face at the knob's
    // opacity, rounding that opacity a level apart at places that depend on the clip: the one
    // level allowed there. (Before the pointer was drawn on the screen's pixels, all of these
    // came out up to a dozen levels apart.)
    const Case cases[] = {
        {"glide", Knob::large, {116, 282}, 74, {38, 204, 156, 156}, false, 1.0f, 0},
        {"glideCurve", Knob::circular, {50, 452}, 17, {24, 426, 52, 52}, true, 1.0f, 0},
        {"glideCascade", Knob::circular, {116, 452}, 17, {90, 426, 52, 52}, false, 1.0f, 0},
        {"arpRate", Knob::circular, {887, 600}, 14, {864, 577, 46, 46}, true, 0.4f, 1},
    };
    constexpr int areaSize = 12, areaStep = 3;

    for (const float scale : {0.75f, 0.6f, 1.3f})
        for (const Case& c : cases) {
            Plate window;
            Knob knob(processor.parameters, c.id, "Name");
            knob.slider.setPopupDisplayEnabled(false, false, nullptr);
            knob.kind = c.kind;
            knob.centre = c.centre;
            knob.radius = c.radius;
            knob.dark = c.dark;
            knob.setBounds(c.bounds);
            knob.resized();
            knob.setAlpha(c.alpha);
            knob.setTransform(juce::AffineTransform::scale(scale));
            window.addAndMakeVisible(knob);
            const auto onWindow = c.bounds.toFloat().transformedBy(knob.getTransform()).getSmallestIntegerContainer();
            window.setBounds(0, 0, onWindow.getRight() + areaSize, onWindow.getBottom() + areaSize);

            for (const float value : {0.0f, 0.13f, 0.5f, 0.71f, 1.0f}) {
                processor.parameters.getParameter(c.id)->setValueNotifyingHost(value);
                const auto whole = paintArea(window, window.getLocalBounds());
                Difference worst;
                for (int y = onWindow.getY() - areaSize; y < onWindow.getBottom(); y += areaStep)
                    for (int x = onWindow.getX() - areaSize; x < onWindow.getRight(); x += areaStep) {
                        const auto area = juce::Rectangle<int>(x, y, areaSize, areaSize).getIntersection(window.getLocalBounds());
                        worst = compare(whole, paintArea(window, area), area, worst);
                    }
                EXPECT_LE(worst.levels, c.tolerance) << c.id << " at scale " << scale << ", value " << value << ": " << worst.where;
            }
        }
}

} // namespace
