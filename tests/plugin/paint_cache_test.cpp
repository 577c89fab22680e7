// The shortcuts the displays and the tour take to draw less must draw the same pixels as the
// framework's plain calls: strokes with their horizontal runs joined, the glass laid only
// where it is not clear, a card shadow blurred once, and a curtain that leaves undrawn only
// what the next curtain covers wholly.
#include "ui/FaceLayout.h"
#include "ui/FaceImages.h"
#include "ui/ScreenGlass.h"
#include "ui/ScreenStroke.h"
#include "ui/panels/EngineView.h"
#include "ui/panels/HelpOverlayShadow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using namespace zembrik2ui;

int differingPixels(const juce::Image& a, const juce::Image& b)
{
    int count = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            count += a.getPixelAt(x, y) != b.getPixelAt(x, y);
    return count;
}

// A picture with something under the drawing, so that blending shows.
juce::Image canvas(int width, int height)
{
    juce::Image image(juce::Image::ARGB, width, height, true);
    juce::Graphics g(image);
    g.setGradientFill(juce::ColourGradient(juce::Colour(0xff203040), 0.0f, 0.0f, juce::Colour(0xffe0c0a0),
                                           static_cast<float>(width), static_cast<float>(height), false));
    g.fillAll();
    return image;
}

TEST(JoinHorizontalRuns, DropsOnlyPointsInsideAStraightRun)
{
    juce::Path path;
    path.startNewSubPath(0, 5);
    path.lineTo(1, 5);
    path.lineTo(2, 5);  // inside the run: dropped
    path.lineTo(3, 5);  // the run turns up here: kept
    path.lineTo(4, 6);
    path.lineTo(5, 6);  // one horizontal segment alone: kept
    path.lineTo(4, 6);  // back the other way: a reversal is no run
    path.startNewSubPath(0, 9);
    path.lineTo(1, 9);
    path.lineTo(2, 9);

    juce::Path joined;
    joinHorizontalRuns(path, joined);
    std::vector<juce::Point<float>> points;
    for (juce::Path::Iterator it(joined); it.next();)
        points.emplace_back(it.x1, it.y1);
    const std::vector<juce::Point<float>> expected{{0, 5}, {3, 5}, {4, 6}, {5, 6}, {4, 6}, {0, 9}, {2, 9}};
    EXPECT_EQ(points, expected);
}

TEST(Stroker, DrawsTheFrameworksStrokeOfTheJoinedPathPixelForPixel)
{
    // A held note's trail (a horizontal run), a glide and a wobbling ribbon edge, at two scales.
    juce::Path held, glide, ribbon;
    held.startNewSubPath(10.0f, 40.5f);
    glide.startNewSubPath(10.0f, 20.0f);
    ribbon.startNewSubPath(10.0f, 70.0f);
    for (int i = 1; i <= 30; ++i) {
        const float x = 10.0f + 1.0906922f * static_cast<float>(i);
        held.lineTo(x, 40.5f);
        glide.lineTo(x, 20.0f + 0.8f * static_cast<float>(i) * (i > 15 ? 1.0f : 0.3f));
        ribbon.lineTo(x, 70.0f + 3.0f * std::sin(0.4f * static_cast<float>(i)));
    }
    const juce::PathStrokeType types[] = {
        {1.9f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded},
        {5.7f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded},
        juce::PathStrokeType(0.9f),
    };
    for (float scale : {1.0f, 1.5f})
        for (const auto* path : {&held, &glide, &ribbon})
            for (const auto& type : types) {
                auto plain = canvas(90, 130);
                auto kept = plain.createCopy();
                {
                    juce::Graphics g(plain);
                    g.addTransform(juce::AffineTransform::scale(scale));
                    g.setColour(juce::Colour(0xb0fff0e0));
                    g.strokePath(*path, type);
                }
                Stroker stroker;
                juce::Path joined;
                joinHorizontalRuns(*path, joined);
                {
                    juce::Graphics g(kept);
                    g.addTransform(juce::AffineTransform::scale(scale));
                    g.setColour(juce::Colour(0xb0fff0e0));
                    stroker.stroke(g, joined, type);
                }
                EXPECT_EQ(differingPixels(plain, kept), 0) << "scale " << scale << ", width " << type.getStrokeThickness();
            }
}

TEST(GlassLayer, LaysTheSamePixelsAsTheWholeGlass)
{
    const auto area = layout::screen;
    for (float scale : {1.0f, 0.75f, 1.5f}) {
        const int w = juce::roundToInt(area.getWidth() * scale), h = juce::roundToInt(area.getHeight() * scale);
        auto plain = canvas(w, h);
        auto layered = plain.createCopy();
        {
            juce::Graphics g(plain);
            g.addTransform(juce::AffineTransform::scale(scale));
            drawFaceImage(g, layout::glassKind, false, area, area.getPosition(), 1.0f);
        }
        GlassLayer glass;
        {
            juce::Graphics g(layered);
            g.addTransform(juce::AffineTransform::scale(scale));
            glass.draw(g, area, 1.0f);
        }
        EXPECT_EQ(differingPixels(plain, layered), 0) << "scale " << scale;
    }
}

TEST(GlassLayer, LeavesOutOnlyClearCells)
{
    juce::Image image(juce::Image::ARGB, 40, 24, true);
    image.setPixelAt(20, 10, juce::Colour(0x10ffffff));
    const auto cells = visibleCells(image, 8, 3);
    // The pixel and everything within three pixels of it: columns 17..23 and rows 7..13.
    EXPECT_EQ(cells.getBounds(), juce::Rectangle<int>(16, 0, 8, 16));
    EXPECT_TRUE(cells.containsRectangle({17, 7, 7, 7}));
    EXPECT_TRUE(visibleCells(juce::Image(juce::Image::ARGB, 40, 24, true), 8, 3).isEmpty());
}

TEST(KeptShadow, IsTheFrameworksShadowUnclippedAndKeepsItsBlur)
{
    juce::Path card;
    card.addRoundedRectangle(juce::Rectangle<float>(40.5f, 30.25f, 160.0f, 90.0f), 16.0f);
    const juce::DropShadow shadow(juce::Colours::black.withAlpha(static_cast<juce::uint8>(0x73)), 30, {0, 14});

    auto plain = canvas(260, 220);
    auto kept = plain.createCopy();
    {
        juce::Graphics g(plain);
        shadow.drawForPath(g, card);
    }
    KeptShadow once;
    {
        juce::Graphics g(kept);
        once.draw(g, card, shadow);
    }
    EXPECT_EQ(differingPixels(plain, kept), 0);

    // Drawn again through a small clip, from the blur it kept; blending a mask through a clip
    // may round a level differently, no more.
    const auto largestDifference = [&](const juce::Image& a, const juce::Image& b) {
        int largest = 0;
        for (int y = 200; y < 220; ++y)
            for (int x = 100; x < 140; ++x) {
                const auto p = a.getPixelAt(x, y), q = b.getPixelAt(x, y);
                largest = std::max({largest, std::abs(p.getRed() - q.getRed()), std::abs(p.getGreen() - q.getGreen()),
                                    std::abs(p.getBlue() - q.getBlue())});
            }
        return largest;
    };
    auto again = canvas(260, 220);
    {
        juce::Graphics g(again);
        g.reduceClipRegion(100, 200, 40, 20);
        once.draw(g, card, shadow);
    }
    EXPECT_LE(largestDifference(again, kept), 1);
}

// A curtain as the wave view draws it: from the floor's left end along the wave to the
// floor's right end.
juce::Path curtainOf(const ProjectedFrame& frame)
{
    juce::Path curtain;
    curtain.startNewSubPath(frame.floorLeft);
    for (auto p : frame.wave)
        curtain.lineTo(p);
    curtain.lineTo(frame.floorRight);
    curtain.closeSubPath();
    return curtain;
}

TEST(CoveredStrips, LieWhollyInsideTheNextCurtain)
{
    // The next picture of a sawtooth with a sharp drop, as the perspective puts it in front of
    // the one whose curtain is drawn: a little lower and wider, its drop a little moved.
    const auto picture = [](float shiftDown, float widen, float dropAt) {
        std::vector<juce::Point<float>> wave;
        for (int j = 0; j <= 256; ++j) {
            const float u = static_cast<float>(j) / 256.0f;
            const float phase = std::fmod(u + 1.0f - dropAt, 1.0f);
            wave.emplace_back(286.0f + (u - 0.5f) * 460.0f * widen, 150.0f + shiftDown - 60.0f * (phase - 0.5f));
        }
        return wave;
    };
    const auto front = picture(3.2f, 1.01f, 0.41f);
    const float floorY = 230.0f, nextFloorY = 233.2f;
    const ProjectedFrame next{{286.0f - 232.3f, nextFloorY}, {286.0f + 232.3f, nextFloorY}, front};

    std::vector<juce::Rectangle<int>> strips;
    coveredStrips(next, floorY, strips);
    ASSERT_GT(strips.size(), 30u) << "most of the curtain is covered by the next";
    const auto nextCurtain = curtainOf(next);
    for (const auto& strip : strips) {
        // Every pixel of the strip, with a unit around it, lies inside the next curtain.
        const auto around = strip.expanded(1);
        for (int y = around.getY(); y <= around.getBottom(); ++y)
            for (int x = around.getX(); x <= around.getRight(); ++x)
                ASSERT_TRUE(nextCurtain.contains(static_cast<float>(x), static_cast<float>(y)))
                    << "strip " << strip.toString() << " point " << x << "," << y;
        // And the strip reaches down through the picture's own floor.
        EXPECT_GT(static_cast<float>(strip.getBottom()), floorY);
    }

    // Floors too close together leave no room: the whole curtain is drawn.
    const ProjectedFrame close{next.floorLeft.withY(floorY + 1.5f), next.floorRight.withY(floorY + 1.5f), front};
    coveredStrips(close, floorY, strips);
    EXPECT_TRUE(strips.empty());
}

} // namespace
