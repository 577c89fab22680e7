// drawFaceImage picks the part of a face image that lies under a rectangle of the grid and
// puts it where that rectangle lies in the painted component: a widget that paints an
// image over its own area reproduces the image there, also through the window's scale, where
// the widget's place falls between pixels.
#include "ui/kit/FaceImages.h"
#include "ui/kit/Palette.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using namespace zembrik2ui;
using layout::Point;
using layout::Rect;

// Paints like a widget at 2 pixels per unit: a component whose top-left is origin and whose
// size is that of area.
juce::Image paintLikeAWidget(int kind, bool night, Rect area, Point origin, juce::Rectangle<int> size)
{
    juce::Image out(juce::Image::ARGB, size.getWidth(), size.getHeight(), true);
    juce::Graphics g(out);
    g.addTransform(juce::AffineTransform::scale(2.0f));
    drawFaceImage(g, kind, night, area, origin, 1.0f);
    return out;
}

// Largest channel difference between the painted image and the face image at an offset.
int largestDifference(const juce::Image& painted, const juce::Image& face, int dx, int dy)
{
    const juce::Image::BitmapData a(painted, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData b(face, juce::Image::BitmapData::readOnly);
    int worst = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            const auto p = a.getPixelColour(x, y), q = b.getPixelColour(x + dx, y + dy);
            worst = std::max({worst, std::abs(p.getRed() - q.getRed()), std::abs(p.getGreen() - q.getGreen()),
                              std::abs(p.getBlue() - q.getBlue()), std::abs(p.getAlpha() - q.getAlpha())});
        }
    return worst;
}

struct DrawCase {
    const char* what;
    int kind;
    bool night;
    Rect area;
};

TEST(DrawFaceImage, AnImageDrawnOverItsOwnAreaReproducesIt)
{
    const DrawCase cases[] = {
        {"whole plate", 0, false, {0, 0, 980, 770}},
        {"a pad, lit", 1, true, layout::pad(3)},
        {"a white key, lit", 1, false, {411.6f, 654, 19.6f, 116}},
        {"whole knob panel", 3, false, layout::lowerPanel},
        {"the ping-pong switch, lit", 4, true, layout::switchLitArea(754.64f)},
        {"the glass", 6, false, layout::screen},
        {"the glass at night", 6, true, layout::screen},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The glass is one picture for both themes: compare the night drawing with the day image.
        const auto face = faceImage(c.kind, c.night && c.kind != layout::glassKind);
        const auto origin = layout::faceImageOrigin(c.kind);
        const int dx = (int) std::floor(2.0f * (c.area.getX() - origin.x));
        const int dy = (int) std::floor(2.0f * (c.area.getY() - origin.y));
        // The component's own origin at a whole pixel, so the copy needs no resampling.
        const Point widgetOrigin{origin.x + (float) dx / 2.0f, origin.y + (float) dy / 2.0f};
        const auto size = juce::Rectangle<int>((int) std::floor(2.0f * c.area.getWidth()),
                                               (int) std::floor(2.0f * c.area.getHeight()));
        const auto painted = paintLikeAWidget(c.kind, c.night, c.area, widgetOrigin, size);
        EXPECT_LE(largestDifference(painted, face, dx, dy), 1);
    }
}

// A widget the editor scales, painting the part of an image under a rectangle of its own.
class PaintsAFacePart : public juce::Component {
public:
    PaintsAFacePart(int imageKind, Rect part) : kind(imageKind), area(part) {}
    void paint(juce::Graphics& g) override { drawFaceImage(g, kind, false, area, getPosition().toFloat(), 1.0f); }

    int kind;
    Rect area;
};

// At the window's scales a widget's part of an image, drawn through its own place (between
// pixels at 0.75), shows what the whole image drawn over the face shows there: no seam and no
// shift around a lit pad, key or switch. (Its outermost pixel may differ by a level: the part
// is resampled without the image's pixels beyond it.)
TEST(DrawFaceImage, APartDrawnByAScaledWidgetMatchesTheWholeImageThere)
{
    struct Part {
        int kind;
        Rect area;                   // what the widget paints
        juce::Rectangle<int> bounds; // the widget
    };
    const Part parts[] = {
        {1, layout::pad(3), layout::pad(3).toNearestInt()}, // a pad, lit
        {1, {411.6f, 654, 19.6f, 116}, {0, 654, 980, 116}}, // a white key of the keyboard, lit
        {4, layout::switchLitArea(754.64f), layout::panelKnobArea(754.64f).getSmallestIntegerContainer()}, // the switch
    };
    for (float scale : {1.0f, 0.75f})
        for (const auto& [kind, area, bounds] : parts) {
            const int w = juce::roundToInt(layout::gridWidth * scale), h = juce::roundToInt(layout::gridHeight * scale);
            juce::Image whole(juce::Image::ARGB, w, h, true);
            {
                juce::Graphics g(whole);
                g.addTransform(juce::AffineTransform::scale(scale));
                const auto imageArea = layout::faceImageArea(kind);
                drawFaceImage(g, kind, false, imageArea, {}, 1.0f);
            }
            juce::Component face;
            PaintsAFacePart widget(kind, area);
            face.setSize(w, h);
            face.addAndMakeVisible(widget);
            widget.setBounds(bounds);
            widget.setTransform(juce::AffineTransform::scale(scale));
            juce::Image part(juce::Image::ARGB, w, h, true);
            {
                juce::Graphics g(part);
                face.paintEntireComponent(g, true);
            }
            const auto painted = (area - bounds.getPosition().toFloat()).getSmallestIntegerContainer();
            const auto inside = face.getLocalArea(&widget, painted).reduced(1);
            int worst = 0;
            for (int y = inside.getY(); y < inside.getBottom(); ++y)
                for (int x = inside.getX(); x < inside.getRight(); ++x) {
                    const auto p = whole.getPixelAt(x, y), q = part.getPixelAt(x, y);
                    worst = std::max({worst, std::abs(p.getRed() - q.getRed()), std::abs(p.getGreen() - q.getGreen()),
                                      std::abs(p.getBlue() - q.getBlue())});
                }
            EXPECT_LE(worst, 1) << "kind " << kind << " over " << area.toString() << ", scale " << scale;
            face.removeAllChildren();
        }
}

TEST(DrawFaceImage, DrawsNothingOutsideTheImageOrForAnEmptyArea)
{
    const auto size = juce::Rectangle<int>(200, 200);
    const std::pair<int, Rect> nothing[] = {
        {2, {0, 0, 100, 100}},       // above the panel image
        {6, {0, 0, 100, 100}},       // beside the glass
        {0, {10, 10, 0, 50}},        // no width
        {0, {10, 10, 50, 0}},        // no height
        {9, {0, 0, 100, 100}},       // no such kind
    };
    for (const auto& [kind, area] : nothing) {
        const auto painted = paintLikeAWidget(kind, false, area, area.getTopLeft(), size);
        const juce::Image::BitmapData data(painted, juce::Image::BitmapData::readOnly);
        int touched = 0;
        for (int y = 0; y < data.height; ++y)
            for (int x = 0; x < data.width; ++x)
                touched += data.getPixelColour(x, y).getAlpha() != 0 ? 1 : 0;
        EXPECT_EQ(touched, 0) << "kind " << kind << " over " << area.toString();
    }
}

TEST(DrawFaceImage, FollowsTheNightFlag)
{
    const bool saved = nightFlag();
    const Rect pad = layout::pad(0);
    const auto size = juce::Rectangle<int>(156, 204);
    for (bool night : {false, true}) {
        setNightFlag(night);
        juce::Image out(juce::Image::ARGB, size.getWidth(), size.getHeight(), true);
        {
            juce::Graphics g(out);
            g.addTransform(juce::AffineTransform::scale(2.0f));
            drawFaceImage(g, 0, pad, pad.getTopLeft(), 1.0f);
        }
        EXPECT_LE(largestDifference(out, faceImage(0, night), 2 * 235, 2 * 96), 1) << (night ? "night" : "day");
    }
    setNightFlag(saved);
}

} // namespace
