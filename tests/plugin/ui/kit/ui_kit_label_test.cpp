// The embedded fonts and how label text is sized, spaced and anchored.
#include "ui/kit/Fonts.h"
#include "ui/kit/JuceCompat.h"
#include "ui/kit/Label.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

namespace compat = zembrik2ui::compat;
using zembrik2ui::drawLabel;
using zembrik2ui::labelFont;
using zembrik2ui::labelTypeface;

TEST(UiKitFonts, EveryWeightComesFromItsEmbeddedFile)
{
    struct Case {
        juce::Font font;
        const char* family;
        const char* style;
        float height;
    };
    // monoFont comes out at 0.92 of the size asked, so 20 gives 18.4, and its weights 0 and 1 both
    // give Regular. outfitFont keeps the size it is asked for.
    const Case cases[] = {
        {zembrik2ui::monoFont(20.0f, 0), "IBM Plex Mono", "Regular", 18.4f},
        {zembrik2ui::monoFont(20.0f, 1), "IBM Plex Mono", "Regular", 18.4f},
        {zembrik2ui::monoFont(20.0f, 2), "IBM Plex Mono", "Medium", 18.4f},
        {zembrik2ui::outfitFont(15.0f, 1), "Outfit", "Regular", 15.0f},
        {zembrik2ui::outfitFont(15.0f, 2), "Outfit", "SemiBold", 15.0f},
        {zembrik2ui::outfitFont(15.0f, 3), "Outfit", "Bold", 15.0f},
        {compat::fontFor(labelTypeface(true), 10.0f), "IBM Plex Mono", "Medium", 10.0f},
        {compat::fontFor(labelTypeface(false), 10.0f), "Outfit", "Bold", 10.0f},
    };
    for (const auto& c : cases) {
        const auto typeface = c.font.getTypefacePtr();
        ASSERT_NE(typeface, nullptr);
        EXPECT_EQ(typeface->getName(), c.family);
        EXPECT_EQ(typeface->getStyle(), c.style) << c.family;
        EXPECT_NEAR(c.font.getHeight(), c.height, 1e-4f) << c.family << " " << c.style;
        // A real face, not a fallback: it has the glyphs the labels use.
        EXPECT_GT(compat::stringWidth(c.font, "OCTAVE 7"), 0.0f);
    }
}

TEST(UiKitLabel, FontSizeAndSpacingFollowTheDesignSize)
{
    struct Case {
        bool mono;
        float size, spacing;
        float s, sp; // the size and spacing the label really uses
    };
    // Sizes of 12 and below grow by 1.28, and their spacing keeps 0.45 of its excess over 1. For
    // example, 10 becomes 12.8 and 1.3 becomes 1 + 0.3 × 0.45 = 1.135.
    const Case cases[] = {
        {false, 10.0f, 1.3f, 12.8f, 1.135f}, // small labels grow and tighten
        {false, 12.0f, 2.0f, 15.36f, 1.45f}, // 12 still counts as small
        {false, 13.0f, 1.3f, 13.0f, 1.3f},
        {true, 9.0f, 1.0f, 11.52f, 1.0f}, // no spacing stays none
        {true, 20.0f, 0.8f, 20.0f, 0.8f}, // spacing below 1 pulls letters together
    };
    for (const auto& c : cases) {
        const auto font = labelFont(c.mono, c.size, c.spacing);
        EXPECT_EQ(font.getTypefacePtr(), labelTypeface(c.mono));
        // The height in points is expected at 0.7071 of the size the label really uses.
        EXPECT_NEAR(font.getHeightInPoints(), 0.7071f * c.s, 1e-3f) << c.size;
        // The extra spacing is a quarter of the size per unit over 1, divided by the font's
        // height. At size 13 and spacing 1.3 that is 0.975 units over the height.
        EXPECT_NEAR(font.getExtraKerningFactor(), c.s * (c.sp - 1.0f) * 0.25f / font.getHeight(), 1e-5f)
            << c.size;
    }
}

// The box of the pixels a label inks, in an image that is otherwise transparent.
std::optional<juce::Rectangle<int>> inkBounds(const juce::Image& image)
{
    // The bounds start inverted, and right stays -1 when no pixel qualifies. Pixels of alpha 96 or
    // less are ignored, which drops faint anti-aliased edges.
    int left = image.getWidth(), right = -1, top = image.getHeight(), bottom = -1;
    const juce::Image::BitmapData pixels(image, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (pixels.getPixelColour(x, y).getAlpha() > 96) {
                left = std::min(left, x);
                right = std::max(right, x + 1);
                top = std::min(top, y);
                bottom = std::max(bottom, y + 1);
            }
    if (right < 0)
        return std::nullopt;
    // Right and bottom are one past the last inked pixel.
    return juce::Rectangle<int>::leftTopRightBottom(left, top, right, bottom);
}

juce::Image label(const juce::String& text, bool mono, float spacing, int anchor)
{
    // The label is drawn at size 40 on a transparent 480 by 120 image, anchored at its centre
    // point (240, 60).
    juce::Image image(juce::Image::ARGB, 480, 120, true);
    juce::Graphics g(image);
    drawLabel(g, text, mono, 40.0f, spacing, {240.0f, 60.0f}, anchor, juce::Colours::black);
    return image;
}

bool samePixels(const juce::Image& a, const juce::Image& b)
{
    // Both images are assumed to be the same size.
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt(x, y) != b.getPixelAt(x, y))
                return false;
    return true;
}

TEST(UiKitLabel, AnchorsPutTheEdgeOrCentreOfTheInkOnThePoint)
{
    enum class Side { left, right, centre };
    struct Case {
        int anchor;
        Side side;
        int sameAs; // an anchor of the same group, drawn identically
    };
    // Anchors 0 and 1 put the ink's left edge on the point, 2 and 3 its right edge, and 4, 5, 6
    // and 9 its centre.
    const Case cases[] = {
        {0, Side::left, 1},  {1, Side::left, 0},   {2, Side::right, 3},  {3, Side::right, 2},
        {4, Side::centre, 5}, {5, Side::centre, 4}, {6, Side::centre, 4}, {9, Side::centre, 4},
    };
    // Wide spacing, so that counting the space after the last letter would move the text
    // by 6 units (40 * 0.6 * 0.25), more than the tolerance.
    for (const bool mono : {false, true}) {
        for (const auto& c : cases) {
            const auto image = label("HOLD", mono, 1.6f, c.anchor);
            const auto ink = inkBounds(image);
            ASSERT_TRUE(ink.has_value()) << c.anchor;
            const float edge = c.side == Side::left    ? (float) ink->getX()
                               : c.side == Side::right ? (float) ink->getRight()
                                                       : (float) ink->getCentreX();
            // Tolerance is 3 pixels, less than the 6 units that spacing after the last letter
            // would add.
            EXPECT_NEAR(edge, 240.0f, 3.0f) << "mono " << mono << " anchor " << c.anchor;
            // The point is the optical middle of the capitals.
            EXPECT_NEAR((float) ink->getCentreY(), 60.0f, 3.0f) << "mono " << mono << " anchor " << c.anchor;
            EXPECT_TRUE(samePixels(image, label("HOLD", mono, 1.6f, c.sameAs))) << c.anchor;
        }
    }
}

TEST(UiKitLabel, EmptyTextDrawsNothing)
{
    // Empty text with the centre anchor must leave every pixel's alpha at 96 or below.
    EXPECT_FALSE(inkBounds(label({}, false, 1.3f, 4)).has_value());
}

TEST(UiKitLabel, SpacedTextKeepsItsKerningOnTheContext)
{
    juce::Image image(juce::Image::ARGB, 200, 40, true);
    juce::Graphics g(image);
    g.setFont(zembrik2ui::outfitFont(20.0f, 2));
    g.setColour(juce::Colours::black);
    zembrik2ui::drawSpacedText(g, "KEY", {0.0f, 0.0f, 200.0f, 40.0f}, juce::Justification::centred, 0.2f);
    // The spaced text leaves its 0.2 kerning factor on the context's current font after drawing.
    EXPECT_FLOAT_EQ(g.getCurrentFont().getExtraKerningFactor(), 0.2f);

    const auto ink = inkBounds(image);
    ASSERT_TRUE(ink.has_value());
    // Centred justification puts the middle of the ink within 4 pixels of the box's centre, (100,
    // 20).
    EXPECT_NEAR((float) ink->getCentreX(), 100.0f, 4.0f);
    EXPECT_NEAR((float) ink->getCentreY(), 20.0f, 4.0f);
}

} // namespace
