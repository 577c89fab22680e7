// The face images keep the promises the widgets rely on: exact sizes, lit kinds that change
// nothing outside the lit rectangles, lower panels that repeat the plate where they overlap
// it, the same geometry by day and by night, and a glass that is clear outside the screen.
#include "ui/kit/FaceImages.h"

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

using namespace zembrik2ui;
using layout::Rect;

juce::Rectangle<int> pixelsOf(Rect area, layout::Point origin)
{
    // Left and top are rounded down and right and bottom up, so every pixel the area touches even
    // partly is included. For example, x 10.3 against origin 0 gives left floor(20.6) = 20, and a
    // right edge of 15.7 gives ceil(31.4) = 32, a width of 12.
    const int left = (int) std::floor(2.0f * (area.getX() - origin.x));
    const int top = (int) std::floor(2.0f * (area.getY() - origin.y));
    return {left, top, (int) std::ceil(2.0f * (area.getRight() - origin.x)) - left,
            (int) std::ceil(2.0f * (area.getBottom() - origin.y)) - top};
}

bool insideAny(const std::vector<juce::Rectangle<int>>& rects, int x, int y)
{
    // An empty list contains nothing, so it gives false.
    for (const auto& r : rects)
        if (r.contains(x, y))
            return true;
    return false;
}

bool samePixel(const juce::Image::BitmapData& a, int ax, int ay, const juce::Image::BitmapData& b, int bx, int by)
{
    // Colours are compared exactly, with no tolerance, so the tests built on this demand
    // bit-identical pixels.
    return a.getPixelColour(ax, ay) == b.getPixelColour(bx, by);
}

// Each face is 2 pixels per grid unit, so the 1960 x 1540 plate is the whole 980 x 770 grid. Only
// the glass kind carries an alpha channel. Kinds outside 0..7, such as 8 or -1, must give an
// invalid image rather than a blank one.
TEST(FaceImages, EveryKindHasItsSize)
{
    const int sizes[8][2] = {{1960, 1540}, {1960, 1540}, {1960, 340}, {1960, 340},
                             {1960, 340},  {1960, 340},  {1144, 632}, {1960, 340}};
    for (int kind = 0; kind < 8; ++kind)
        for (bool night : {false, true}) {
            const auto image = faceImage(kind, night);
            ASSERT_TRUE(image.isValid()) << "kind " << kind;
            EXPECT_EQ(image.getWidth(), sizes[kind][0]) << "kind " << kind;
            EXPECT_EQ(image.getHeight(), sizes[kind][1]) << "kind " << kind;
            EXPECT_EQ(image.hasAlphaChannel(), kind == layout::glassKind) << "kind " << kind;
        }
    EXPECT_FALSE(faceImage(8, false).isValid());
    EXPECT_FALSE(faceImage(-1, false).isValid());
}

TEST(FaceImages, AreDrawnOnceAndShared)
{
    // juce::Image equality compares the shared internal image, not the pixels, so these checks
    // prove that repeated calls hand back one cached object. The glass is one object for both
    // themes, while day and night plates are distinct.
    EXPECT_EQ(faceImage(0, false), faceImage(0, false));
    EXPECT_EQ(faceImage(6, false), faceImage(6, true));
    EXPECT_FALSE(faceImage(0, false) == faceImage(0, true));
}

struct LitPair {
    // base and lit are the two kinds compared; areas are the grid rectangles where they may
    // differ.
    int base, lit;
    std::vector<Rect> areas;
};

std::vector<LitPair> litPairs()
{
    // Both lit panel kinds light only the switch, placed at the ping-pong knob's x; the plate pair
    // uses every lit face area.
    const auto sw = layout::switchLitArea(layout::soundKnobs[layout::pingPongSlot].x);
    return {{0, 1, layout::litFaceAreas()}, {2, 4, {sw}}, {3, 5, {sw}}};
}

TEST(FaceImages, LitKindsDifferOnlyInsideTheLitAreas)
{
    for (const auto& pair : litPairs())
        for (bool night : {false, true}) {
            SCOPED_TRACE("kinds " + std::to_string(pair.base) + " and " + std::to_string(pair.lit)
                         + (night ? " by night" : " by day"));
            const auto origin = layout::faceImageOrigin(pair.base);
            std::vector<juce::Rectangle<int>> rects;
            for (const auto& a : pair.areas)
                rects.push_back(pixelsOf(a, origin));
            const auto baseImage = faceImage(pair.base, night), litImage = faceImage(pair.lit, night);
            const juce::Image::BitmapData base(baseImage, juce::Image::BitmapData::readOnly);
            const juce::Image::BitmapData lit(litImage, juce::Image::BitmapData::readOnly);

            int strayPixels = 0;
            // A pixel lying in several overlapping rectangles counts once for each of them.
            std::vector<int> changedPerArea(rects.size(), 0);
            for (int y = 0; y < base.height; ++y)
                for (int x = 0; x < base.width; ++x) {
                    // Pixels identical in both kinds are skipped, so only changed pixels reach the
                    // area checks below.
                    if (samePixel(base, x, y, lit, x, y))
                        continue;
                    if (!insideAny(rects, x, y))
                        ++strayPixels;
                    for (size_t i = 0; i < rects.size(); ++i)
                        changedPerArea[i] += rects[i].contains(x, y) ? 1 : 0;
                }
            // Any changed pixel outside every lit rectangle fails this check.
            EXPECT_EQ(strayPixels, 0);
            for (size_t i = 0; i < rects.size(); ++i)
                EXPECT_GT(changedPerArea[i], 20) << "nothing lights up in " << pair.areas[i].toString();
        }
}

TEST(FaceImages, PanelsRepeatThePlateAboveTheKeyboard)
{
    const auto origin = layout::lowerPanel.getTopLeft();
    const std::vector<juce::Rectangle<int>> own{pixelsOf(layout::soundFxButton, origin),
                                                pixelsOf(layout::viewIndicator, origin)};
    // bandRows is the number of panel rows above the keyboard. plateRow is the plate row where the
    // panel's top edge lies, so panel row y is compared with plate row y + plateRow at the same x.
    const int bandRows = (int) (2.0f * (layout::keyboard.getY() - origin.y));
    const int plateRow = (int) (2.0f * origin.y);
    for (int kind : {2, 3, 4, 5, 7})
        for (bool night : {false, true}) {
            SCOPED_TRACE("kind " + std::to_string(kind) + (night ? " by night" : " by day"));
            const auto panelImage = faceImage(kind, night), plateImage = faceImage(0, night);
            const juce::Image::BitmapData panel(panelImage, juce::Image::BitmapData::readOnly);
            const juce::Image::BitmapData plate(plateImage, juce::Image::BitmapData::readOnly);
            int different = 0, ownChanged = 0;
            for (int y = 0; y < bandRows; ++y)
                for (int x = 0; x < panel.width; ++x) {
                    const bool same = samePixel(panel, x, y, plate, x, y + plateRow);
                    // The SOUND & FX button and the view indicator may differ from the plate, but
                    // at least one of their pixels must differ somewhere in the band.
                    if (insideAny(own, x, y))
                        ownChanged += same ? 0 : 1;
                    else
                        different += same ? 0 : 1;
                }
            EXPECT_EQ(different, 0);
            EXPECT_GT(ownChanged, 0) << "the SOUND & FX light or the view indicator should change";
        }
}

// How much the brightness changes inside each cell of 8 x 8 pixels: where the art has its
// edges, whatever their colours. shift moves the image's content right, for a control case.
std::vector<double> edgeEnergy(const juce::Image& image, int cell, int shift = 0)
{
    const juce::Image::BitmapData data(image, juce::Image::BitmapData::readOnly);
    // Partial cells at the right and bottom are dropped. The last pixel row and column are also
    // skipped, because each step needs a right and a lower neighbour.
    const int cw = data.width / cell, ch = data.height / cell;
    std::vector<double> energy((size_t) (cw * ch), 0.0);
    const auto lum = [&data](int x, int y) { return data.getPixelColour(x, y).getPerceivedBrightness(); };
    for (int y = 0; y + 1 < ch * cell; ++y)
        for (int x = shift; x + 1 < cw * cell; ++x) {
            // The pixel sampled is sx = x - shift, but its energy goes to the cell of x, so the
            // content appears moved right by shift pixels. Starting x at shift keeps sx from going
            // negative.
            const int sx = x - shift;
            const float l = lum(sx, y);
            energy[(size_t) ((y / cell) * cw + x / cell)] += std::abs(l - lum(sx + 1, y)) + std::abs(l - lum(sx, y + 1));
        }
    return energy;
}

double correlation(const std::vector<double>& a, const std::vector<double>& b)
{
    // Pearson correlation of the two cell vectors, which must have the same size; it gives 1 when
    // the edges fall in proportionally the same cells.
    double ma = 0, mb = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        ma += a[i];
        mb += b[i];
    }
    ma /= (double) a.size();
    mb /= (double) b.size();
    double ab = 0, aa = 0, bb = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        ab += (a[i] - ma) * (b[i] - mb);
        aa += (a[i] - ma) * (a[i] - ma);
        bb += (b[i] - mb) * (b[i] - mb);
    }
    return ab / std::sqrt(aa * bb);
}

TEST(FaceImages, DayAndNightShareTheirGeometry)
{
    // The edges of day and night lie in the same cells, though their contrasts differ; the
    // same comparison with the night moved by 6 units shows what a misplaced face scores.
    constexpr int cell = 8;
    for (int kind : {0, 1, 2, 3, 7}) {
        SCOPED_TRACE("kind " + std::to_string(kind));
        const auto day = edgeEnergy(faceImage(kind, false), cell);
        const double same = correlation(day, edgeEnergy(faceImage(kind, true), cell));
        // A shift of 12 pixels is the 6 units of the comment above, at 2 pixels per unit.
        const double moved = correlation(day, edgeEnergy(faceImage(kind, true), cell, 12));
        EXPECT_GT(same, 0.7);
        // A correct night image must correlate at least 0.25 better than the shifted control, not
        // merely above 0.7.
        EXPECT_GT(same, moved + 0.25) << "same " << same << ", moved " << moved;
    }
}

TEST(FaceImages, GlassIsClearOutsideTheScreen)
{
    const auto glass = faceImage(layout::glassKind, false);
    const juce::Image::BitmapData data(glass, juce::Image::BitmapData::readOnly);
    juce::Path screen, grown;   // the screen and the screen grown by one pixel, for its soft edge
    // The glass image is exactly the screen's 1144 x 632 pixels, so this rounded rectangle starts
    // at its corner.
    screen.addRoundedRectangle(juce::Rectangle<float>(0, 0, 1144, 632), 28.0f);
    grown.addRoundedRectangle(juce::Rectangle<float>(-1, -1, 1146, 634), 29.0f);
    int leaks = 0, inside = 0, shaded = 0;
    for (int y = 0; y < data.height; ++y)
        for (int x = 0; x < data.width; ++x) {
            const juce::Point<float> centre((float) x + 0.5f, (float) y + 0.5f);
            const auto alpha = data.getPixelColour(x, y).getAlpha();
            // Pixels whose centre falls in the one-pixel band between the two shapes are not
            // checked either way, leaving room for the antialiased edge.
            if (!grown.contains(centre))
                leaks += alpha != 0 ? 1 : 0;
            else if (screen.contains(centre)) {
                ++inside;
                shaded += alpha != 0 ? 1 : 0;
            }
        }
    EXPECT_EQ(leaks, 0);
    // At least a quarter of the pixels inside the screen must be non-transparent, so an empty
    // glass fails.
    EXPECT_GT(shaded, inside / 4) << "the glass should carry its shadow and reflection";
    EXPECT_GT(data.getPixelColour(200, 60).getAlpha(), 0) << "reflection at the upper left";
    EXPECT_EQ(data.getPixelColour(1000, 400).getAlpha(), 0) << "clear at the lower right";
}

} // namespace
