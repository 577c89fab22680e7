// The tour's glow strokes each hole's edge as the framework's own stroke does, pixel for pixel,
// under whatever part of the window a repaint covers, and follows the holes and the scale.
#include "plugin/image_compare.h"

#include "ui/panels/HelpOverlayGlow.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

using zembrik2ui::GlowStroke;
using Highlights = std::vector<juce::Rectangle<float>>;

// A canvas every pixel of which differs from its neighbours, so that any difference in a blend shows.
juce::Image noise(int width, int height)
{
    // The image is not cleared, since every pixel is set below.
    juce::Image image(juce::Image::ARGB, width, height, false);
    // The fixed seed gives the same canvas on every run.
    juce::Random random(7);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixelAt(x, y, juce::Colour(static_cast<juce::uint32>(random.nextInt()) | 0xff000000u));
    return image;
}

juce::RectangleList<int> bandsAround(const Highlights& highlights, float s)
{
    juce::RectangleList<int> bands;
    for (const auto& h : highlights)
        for (const auto& band : zembrik2ui::glowBands(h, zembrik2ui::tourGlowReach(s)))
            bands.add(band.getSmallestIntegerContainer());
    return bands;
}

// The glow as juce::Graphics::strokePath strokes it, each highlight's strokes within its own bands.
void strokeEdges(juce::Graphics& g, const Highlights& highlights, float s, const std::array<GlowStroke, 3>& strokes,
                 juce::Colour accent)
{
    for (const auto& h : highlights) {
        // The saved state restores the clip after each highlight, so one hole's bands never narrow
        // another's strokes, even where the bands overlap.
        juce::Graphics::ScopedSaveState state(g);
        g.reduceClipRegion(bandsAround({h}, s));
        juce::Path edge;
        edge.addRoundedRectangle(h, zembrik2ui::tourHoleCorner * s);
        for (const auto& stroke : strokes) {
            g.setColour(accent.withAlpha(stroke.alpha));
            // Widths scale with s. Each of the three strokes uses its own alpha over the same
            // rounded outline.
            g.strokePath(edge, juce::PathStrokeType(stroke.width * s, juce::PathStrokeType::mitered,
                                                    juce::PathStrokeType::butt));
        }
    }
}

TEST(TourGlow, StrokesWhatTheFrameworkStrokesUnderEachRepaint)
{
    const juce::Colour accent(0xffe24a46);
    const struct {
        const char* name;
        std::function<Highlights(float s)> highlights;
    } holes[] = {
        {"one hole off the pixel grid", [](float s) { return Highlights {{60.3f * s, 40.6f * s, 380.0f * s, 210.0f * s}}; }},
        {"two holes whose bands overlap",
         [](float s) {
             return Highlights {{40.0f * s, 30.0f * s, 150.0f * s, 90.0f * s}, {200.5f * s, 50.25f * s, 120.0f * s, 200.0f * s}};
         }},
    };
    const struct {
        const char* name;
        std::function<juce::RectangleList<int>(const Highlights&, float s, juce::Rectangle<int> canvas)> region;
    } repaints[] = {
        {"the whole canvas", [](const Highlights&, float, juce::Rectangle<int> canvas) { return juce::RectangleList<int>(canvas); }},
        {"the glow's bands", [](const Highlights& h, float s, juce::Rectangle<int>) { return bandsAround(h, s); }},
        {"rows across the canvas",
         [](const Highlights&, float, juce::Rectangle<int> canvas) {
             juce::RectangleList<int> rows;
             // Rows 17 high every 41 pixels, starting at y = 3; the intersection trims the last
             // row to the canvas.
             for (int y = 3; y < canvas.getHeight(); y += 41)
                 rows.add(canvas.withY(y).withHeight(17).getIntersection(canvas));
             return rows;
         }},
        {"columns through the left edges' strokes, beside the right edges' bands",
         [](const Highlights& h, float s, juce::Rectangle<int> canvas) {
             juce::RectangleList<int> region;
             for (const auto& hole : h) {
                 const int x = juce::roundToInt(hole.getX());
                 // A 5-pixel column centred on the hole's rounded left x.
                 region.add(canvas.withX(x - 2).withWidth(5)); // narrower than the wide strokes
                 // Adds the fourth of the hole's glow bands to the region.
                 region.add(zembrik2ui::glowBands(hole, zembrik2ui::tourGlowReach(s))[3].getSmallestIntegerContainer());
             }
             return region;
         }},
        {"the bands with rows inside the holes",
         [](const Highlights& h, float s, juce::Rectangle<int>) {
             auto region = bandsAround(h, s);
             for (const auto& hole : h)
                 region.add(hole.toNearestInt().reduced(juce::roundToInt(25.0f * s)).withHeight(9));
             return region;
         }},
    };
    // Three stroke sets; the trace names each one by its third stroke's alpha.
    const std::array<GlowStroke, 3> pulses[] = {zembrik2ui::glowStrokes(0.0f, 1.0f), zembrik2ui::glowStrokes(0.8f, 1.0f),
                                                zembrik2ui::glowStrokes(0.3f, 0.45f)};

    // Six runs in all: two pixel scales times three face scales.
    for (const float pixelScale : {1.0f, 1.25f}) // a window's paint, and one on a screen scaled up
    for (const float s : {0.6f, 1.0f, 1.5f}) {
        // One TourGlow serves every paint at a scale, so whatever it keeps from one set of holes
        // must follow a change of holes.
        zembrik2ui::TourGlow glow; // one for all the paints at a scale: its kept outlines must follow the holes
        // For example, s = 1.5 at pixel scale 1.25 gives a canvas of 1050 × 675.
        const auto canvas = noise(juce::roundToInt(560.0f * s * pixelScale), juce::roundToInt(360.0f * s * pixelScale));
        for (const auto& hole : holes)
            for (const auto& repaint : repaints)
                for (const auto& strokes : pulses) {
                    SCOPED_TRACE(std::string(hole.name) + ", " + repaint.name + ", scale " + std::to_string(s)
                                 + ", pixel scale " + std::to_string(pixelScale)
                                 + ", edge alpha " + std::to_string(strokes[2].alpha));
                    const auto highlights = hole.highlights(s);
                    const auto region = repaint.region(highlights, s, canvas.getBounds());
                    auto expected = canvas.createCopy(), painted = canvas.createCopy();
                    {
                        juce::Graphics g(expected);
                        // Both images get the same transform and clip, so the only difference
                        // between them is who strokes.
                        g.addTransform(juce::AffineTransform::scale(pixelScale));
                        g.reduceClipRegion(region);
                        strokeEdges(g, highlights, s, strokes, accent);
                    }
                    {
                        juce::Graphics g(painted);
                        g.addTransform(juce::AffineTransform::scale(pixelScale));
                        g.reduceClipRegion(region);
                        glow.paint(g, highlights, s, strokes, accent);
                    }
                    // The glow must match the reference stroke exactly, with no pixel differing.
                    EXPECT_EQ(differingPixels(painted, expected), 0);
                    // The glow must also change something inside the region, so an empty paint
                    // cannot pass.
                    EXPECT_GT(differingPixels(painted, canvas), 0);
                }
    }
}

} // namespace
