// Laying a kept picture only where the repaint reaches must give, under any clip, what laying
// the whole picture gives: at the picture's place, at any opacity, through clips of several
// pieces. A picture made for a component's place on the window's pixels lands there pixel for
// pixel, whatever the scale and wherever between pixels the component lies.
#include "ui/kit/PartShown.h"
#include "ui/kit/PixelPlacement.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using namespace zembrik2ui;

// A picture with a different colour in every pixel and translucent parts, so a shifted,
// resampled or missing pixel shows.
juce::Image picture(juce::Image::PixelFormat format, int width, int height)
{
    juce::Image image(format, width, height, true);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixelAt(x, y, juce::Colour(static_cast<juce::uint8>(x * 7), static_cast<juce::uint8>(y * 5),
                                                static_cast<juce::uint8>(x + y), static_cast<juce::uint8>(x % 3 == 0 ? 90 : 255)));
    return image;
}

int differing(const juce::Image& a, const juce::Image& b)
{
    int count = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            count += a.getPixelAt(x, y) != b.getPixelAt(x, y);
    return count;
}

struct ClipCase {
    const char* name;
    juce::RectangleList<int> clip;
};

// A context that scales and moves like the window's under a scaled child, and a placement of
// a component there: scale, and where its origin falls between pixels.
struct PlacementCase {
    float scale;
    juce::Point<float> offset;
};

TEST(PartShown, UnderAnyClipLaysWhatTheWholePictureLays)
{
    const juce::Point<int> at{13, 9}; // where the picture lies on its placement's pixels
    juce::RectangleList<int> rowsAndColumns;
    rowsAndColumns.add({0, 20, 100, 4});
    rowsAndColumns.add({30, 0, 3, 70});
    rowsAndColumns.add({60, 40, 30, 30});
    const ClipCase clips[] = {
        {"everything", juce::RectangleList<int>({0, 0, 100, 70})},
        {"a spot inside", juce::RectangleList<int>({20, 15, 9, 6})},
        {"across the picture's edge", juce::RectangleList<int>({5, 40, 30, 20})},
        {"beside the picture", juce::RectangleList<int>({80, 0, 20, 70})},
        {"rows and columns", rowsAndColumns},
    };
    const PlacementCase placements[] = {{1.0f, {}}, {1.5f, {}}, {0.75f, {0.0f, 0.5f}}, {0.8f, {0.2f, 0.6f}}};
    for (const auto& pc : placements)
        for (float opacity : {1.0f, 0.6f})
            for (auto format : {juce::Image::RGB, juce::Image::ARGB})
                for (const auto& c : clips) {
                    PixelPlacement placement;
                    placement.scale = pc.scale;
                    placement.offset = pc.offset;
                    const int w = juce::roundToInt(100 * pc.scale) + 1, h = juce::roundToInt(70 * pc.scale) + 1;
                    placement.size = {w, h};
                    const auto image = picture(format, juce::roundToInt(60 * pc.scale), juce::roundToInt(40 * pc.scale));

                    // What the placement's transform makes of the clip, in pixels.
                    juce::RectangleList<int> clipInPixels;
                    for (const auto& r : c.clip)
                        clipInPixels.add(r.transformedBy(placement.toPicture()));

                    juce::Image whole(juce::Image::ARGB, w, h, true), shown(juce::Image::ARGB, w, h, true);
                    {
                        juce::Graphics g(whole);
                        g.fillAll(juce::Colour(0xff405060));
                        g.reduceClipRegion(clipInPixels);
                        g.setOpacity(opacity);
                        g.drawImageAt(image, at.x, at.y);
                    }
                    {
                        juce::Graphics g(shown);
                        g.fillAll(juce::Colour(0xff405060));
                        g.addTransform(placement.toPicture());
                        g.reduceClipRegion(c.clip);
                        g.setOpacity(opacity);
                        drawPictureShown(g, placement, image, at, image.getBounds() + at);
                    }
                    EXPECT_EQ(differing(whole, shown), 0) << c.name << ", scale " << pc.scale << ", offset "
                                                          << pc.offset.toString() << ", opacity " << opacity
                                                          << (format == juce::Image::RGB ? ", RGB" : ", ARGB");
                }
}

// A component that lays a picture made for its placement, as the displays lay their backdrops.
class LaysItsPicture : public juce::Component {
public:
    void paint(juce::Graphics& g) override
    {
        placement = placementOf(*this, g);
        laid = juce::Image(juce::Image::RGB, placement.size.getWidth(), placement.size.getHeight(), false);
        std::mt19937 random(3);
        for (int y = 0; y < laid.getHeight(); ++y)
            for (int x = 0; x < laid.getWidth(); ++x)
                laid.setPixelAt(x, y, juce::Colour(static_cast<juce::uint32>(random()) | 0xff000000u));
        drawPictureShown(g, placement, laid, {}, placement.size);
    }

    PixelPlacement placement;
    juce::Image laid;
};

// A child scaled by the window (its place falling between pixels at most scales), inside a
// panel that is not: painted through the window, whole or in a repaint of part of it, its
// picture covers the pixels its bounds reach into, each exactly once and unchanged.
TEST(PixelPlacement, APictureMadeForAComponentsPlaceLandsOnTheWindowsPixelsUnchanged)
{
    const juce::Rectangle<int> repaints[] = {{0, 0, 1500, 1000}, {0, 310, 1500, 20}, {401, 0, 77, 1000}};
    for (float scale : {0.6f, 0.75f, 0.8f, 1.0f, 1.25f, 1.5f})
        for (const auto& repaint : repaints) {
            juce::Component window, panel;
            LaysItsPicture child;
            window.setSize(1500, 1000);
            window.addAndMakeVisible(panel);
            panel.setBounds(7, 3, 1490, 990);
            panel.addAndMakeVisible(child);
            child.setBounds(244, 214, 572, 316);
            child.setTransform(juce::AffineTransform::scale(scale));

            juce::Image painted(juce::Image::RGB, 1500, 1000, true);
            {
                juce::Graphics g(painted);
                g.reduceClipRegion(repaint);
                window.paintEntireComponent(g, true);
            }
            ASSERT_TRUE(child.laid.isValid()) << "scale " << scale << ", repaint " << repaint.toString();
            const auto onWindow = window.getLocalArea(&child, child.getLocalBounds().toFloat());
            const juce::Point<int> origin(static_cast<int>(std::floor(onWindow.getX() + 0.001f)),
                                          static_cast<int>(std::floor(onWindow.getY() + 0.001f)));
            EXPECT_EQ(child.placement.size.getWidth(),
                      static_cast<int>(std::ceil(onWindow.getRight() - 0.001f)) - origin.x) << scale;
            EXPECT_EQ(child.placement.size.getHeight(),
                      static_cast<int>(std::ceil(onWindow.getBottom() - 0.001f)) - origin.y) << scale;
            int wrong = 0;
            for (int y = 0; y < child.laid.getHeight(); ++y)
                for (int x = 0; x < child.laid.getWidth(); ++x)
                    if (repaint.contains(origin.x + x, origin.y + y)) {
                        wrong += painted.getPixelAt(origin.x + x, origin.y + y) != child.laid.getPixelAt(x, y);
                    }
            EXPECT_EQ(wrong, 0) << "scale " << scale << ", repaint " << repaint.toString();
            panel.removeAllChildren();
            window.removeAllChildren();
        }
}

} // namespace
