// The tour overlay painted without a screen: the face shows through the highlights only,
// and the card lands inside the window, clear of them, with the buttons its card needs.
#include "plugin/ui/panels/tour_fixture.h"

#include "ui/kit/Palette.h"

#include <gtest/gtest.h>

namespace {

using zembrik2ui::HelpOverlay;

int brightness(juce::Colour c)
{
    return (c.getRed() + c.getGreen() + c.getBlue()) / 3;
}

bool insideAny(const std::vector<juce::Rectangle<float>>& areas, float x, float y)
{
    for (const auto& a : areas)
        if (a.contains(x, y))
            return true;
    return false;
}

// The theme for one test; day again afterwards.
struct ScopedNight {
    explicit ScopedNight(bool night) { zembrik2ui::setNightFlag(night); }
    ~ScopedNight() { zembrik2ui::setNightFlag(false); }
};

class TourPaint : public ::testing::TestWithParam<std::tuple<float, bool>> {};

TEST_P(TourPaint, HighlightsAreTheBrightestAndTheCardKeepsClear)
{
    const auto [s, night] = GetParam();
    const ScopedNight theme(night);

    HelpOverlay overlay;
    tourtest::setUp(overlay, s);
    const auto bounds = overlay.getLocalBounds().toFloat();

    for (int card = 0; card < static_cast<int>(overlay.steps.size()); ++card) {
        overlay.step = card;
        const auto image = tourtest::paintOverFace(overlay);
        const auto highlights = overlay.highlightRects();
        SCOPED_TRACE("card " + std::to_string(card) + " at scale " + std::to_string(s));

        EXPECT_TRUE(bounds.contains(overlay.card)) << overlay.card.toString();
        for (const auto& h : highlights)
            EXPECT_FALSE(overlay.card.intersects(h)) << overlay.card.toString() << " over " << h.toString();

        // Where the overlay leaves the face alone, and where it may draw something bright:
        // the glow around the holes and the card with its shadow.
        std::vector<juce::Rectangle<float>> faceShows, drawn {overlay.card.expanded(48.0f * s)};
        for (const auto& anchor : overlay.steps[static_cast<size_t>(card)].anchors)
            faceShows.push_back(anchor.toFloat().reduced(4.0f * s)); // clear of the glow's inner edge
        for (const auto& h : highlights)
            drawn.push_back(h.expanded(18.0f * s));

        int darkestHole = 255, brightestElsewhere = 0, faceChanged = 0;
        const juce::Image::BitmapData pixels(image, juce::Image::BitmapData::readOnly);
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x) {
                const float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
                const auto colour = pixels.getPixelColour(x, y);
                if (insideAny(faceShows, px, py)) {
                    faceChanged += colour != tourtest::faceGrey;
                    darkestHole = std::min(darkestHole, brightness(colour));
                } else if (!insideAny(drawn, px, py)) {
                    brightestElsewhere = std::max(brightestElsewhere, brightness(colour));
                }
            }
        EXPECT_EQ(faceChanged, 0);
        if (!highlights.empty()) {
            EXPECT_LT(brightestElsewhere + 40, darkestHole);
        }
        EXPECT_LT(brightestElsewhere, brightness(tourtest::faceGrey) / 2); // the rest is dimmed

        // A glowing red edge around each hole.
        for (const auto& h : highlights) {
            const auto edge = pixels.getPixelColour(juce::roundToInt(h.getCentreX()), juce::roundToInt(h.getY()));
            EXPECT_GT(edge.getRed(), edge.getGreen() + 40) << h.toString();
        }

        // The card is drawn where it says: its left margin shows the card's own colour.
        const auto margin = pixels.getPixelColour(juce::roundToInt(overlay.card.getX() + 13.0f * s),
                                                  juce::roundToInt(overlay.card.getCentreY()));
        EXPECT_NEAR(brightness(margin), night ? 0x27 : 0xf5, 6) << margin.toString();
    }
}

INSTANTIATE_TEST_SUITE_P(TwoScalesDayAndNight, TourPaint,
                         ::testing::Combine(::testing::Values(1.0f, 1.5f), ::testing::Bool()));

TEST(TourPaintBackdrop, TheBlurredFaceIsDimmedAroundTheHolesOnly)
{
    HelpOverlay overlay;
    tourtest::setUp(overlay, 1.0f);
    overlay.step = 2;
    overlay.backdrop = juce::Image(juce::Image::RGB, 245, 192, false);
    overlay.backdrop.clear(overlay.backdrop.getBounds(), juce::Colours::white);

    const auto image = tourtest::paintOverFace(overlay);
    // White under black at 0x4C: 255 * (1 - 76/255) = 179.
    EXPECT_NEAR(brightness(image.getPixelAt(4, 400)), 179, 2);
    EXPECT_EQ(image.getPixelAt(500, 330), tourtest::faceGrey); // inside the screen's highlight
}

// The overlay keeps the backdrop stretched to its size between repaints: a new backdrop or a
// new size must show at the next paint, not the picture kept from before.
TEST(TourPaintBackdrop, ANewBackdropOrSizeShowsAtTheNextPaint)
{
    HelpOverlay overlay;
    tourtest::setUp(overlay, 1.0f);
    overlay.step = 2;
    const auto flat = [](juce::Colour colour) {
        juce::Image picture(juce::Image::RGB, 245, 192, false);
        picture.clear(picture.getBounds(), colour);
        return picture;
    };
    overlay.backdrop = flat(juce::Colours::white);
    EXPECT_NEAR(brightness(tourtest::paintOverFace(overlay).getPixelAt(4, 400)), 179, 2);

    overlay.backdrop = flat(juce::Colours::black);
    EXPECT_LT(brightness(tourtest::paintOverFace(overlay).getPixelAt(4, 400)), 3);

    // Grown by half: the far corner is backdrop too, not left to the face.
    overlay.backdrop = flat(juce::Colours::white);
    tourtest::paintOverFace(overlay);
    overlay.setBounds(0, 0, 1470, 1155);
    EXPECT_NEAR(brightness(tourtest::paintOverFace(overlay).getPixelAt(1460, 1150)), 179, 2);
}

TEST(TourPaintButtons, FirstAndLastCardsShowTheirOwnButtons)
{
    for (const float s : {1.0f, 1.5f}) {
        HelpOverlay overlay;
        tourtest::setUp(overlay, s);
        const int last = static_cast<int>(overlay.steps.size()) - 1;

        tourtest::paintOverFace(overlay);
        const auto card = overlay.card.toNearestInt();
        EXPECT_TRUE(overlay.backButton.isEmpty());
        EXPECT_TRUE(card.contains(overlay.closeButton));
        EXPECT_TRUE(card.contains(overlay.nextButton));
        // NEXT ends at the content box's right edge, in the button row.
        EXPECT_NEAR(overlay.nextButton.getRight(), overlay.card.getRight() - 26.0f * s, 1.0f);
        EXPECT_NEAR(overlay.nextButton.getHeight(), 34.0f * s, 1.0f);
        EXPECT_NEAR(overlay.nextButton.getY(), overlay.card.getBottom() - 62.0f * s + 15.0f * s, 1.0f);
        const int nextWidth = overlay.nextButton.getWidth();

        overlay.step = last;
        tourtest::paintOverFace(overlay);
        EXPECT_TRUE(overlay.closeButton.isEmpty());
        EXPECT_TRUE(overlay.card.toNearestInt().contains(overlay.backButton));
        EXPECT_GT(overlay.nextButton.getWidth(), nextWidth); // START PLAYING
        EXPECT_NEAR(overlay.backButton.getRight(), overlay.nextButton.getX() - 10.0f * s, 1.0f);

        // Half way in, the buttons slide with the card, so a click hits what is on screen.
        const auto resting = overlay.nextButton;
        const auto restingCard = overlay.card;
        overlay.cardProgress = 0.5f;
        tourtest::paintOverFace(overlay);
        EXPECT_NEAR(overlay.nextButton.getY(), resting.getY() + 6.0f * s, 1.0f);
        EXPECT_EQ(overlay.card, restingCard);
    }
}

// The overlay keeps the settled card and the dim layer as pictures between repaints. Each
// must change with what it shows: the hovered button, the theme, the card and its holes.
TEST(TourPaintKept, PicturesFollowTheHoverTheThemeAndTheCard)
{
    HelpOverlay overlay;
    tourtest::setUp(overlay, 1.0f);
    overlay.step = 2;
    const auto first = tourtest::paintOverFace(overlay);
    // Left in the NEXT pill, beside its label, and at the card's left margin.
    const juce::Point<int> pill(overlay.nextButton.getX() + 10, overlay.nextButton.getCentreY());
    const juce::Point<int> margin(juce::roundToInt(overlay.card.getX() + 13.0f),
                                  juce::roundToInt(overlay.card.getCentreY()));
    const juce::Point<int> dimmed(4, 400), inHole(500, 330);

    overlay.hover = 2;
    const auto hovered = tourtest::paintOverFace(overlay).getPixelAt(pill.x, pill.y);
    // The hovered pill runs from E66965 to D85753, the plain one from E45753 to D54542.
    EXPECT_GT(hovered.getGreen(), first.getPixelAt(pill.x, pill.y).getGreen() + 10) << hovered.toString();
    overlay.hover = 0;
    EXPECT_EQ(tourtest::paintOverFace(overlay).getPixelAt(pill.x, pill.y), first.getPixelAt(pill.x, pill.y));

    {
        const ScopedNight night(true);
        const auto image = tourtest::paintOverFace(overlay);
        EXPECT_NEAR(brightness(image.getPixelAt(margin.x, margin.y)), 0x27, 6);
        // No backdrop: black at A3 by night instead of 99 by day.
        EXPECT_LT(brightness(image.getPixelAt(dimmed.x, dimmed.y)), brightness(first.getPixelAt(dimmed.x, dimmed.y)));
    }
    EXPECT_EQ(tourtest::paintOverFace(overlay).getPixelAt(margin.x, margin.y), first.getPixelAt(margin.x, margin.y));

    // The next card points elsewhere: the screen's hole is dimmed and the card moves.
    const auto screenCard = overlay.card;
    overlay.step = 3;
    const auto image = tourtest::paintOverFace(overlay);
    EXPECT_EQ(first.getPixelAt(inHole.x, inHole.y), tourtest::faceGrey);
    EXPECT_LT(brightness(image.getPixelAt(inHole.x, inHole.y)), brightness(tourtest::faceGrey) / 2);
    EXPECT_NE(overlay.card, screenCard);
    EXPECT_NEAR(brightness(image.getPixelAt(juce::roundToInt(overlay.card.getX() + 13.0f),
                                            juce::roundToInt(overlay.card.getCentreY()))),
                0xf5, 6);
}

// The glow's pulse repaints only bands along the holes' edges, some of them across the card's
// shadow. Whatever the first paint covered, each repaint draws what a whole paint draws.
TEST(TourPaintKept, ARepaintOfPartsDrawsWhatAWholePaintDraws)
{
    for (const float s : {1.0f, 1.5f}) {
        SCOPED_TRACE("scale " + std::to_string(s));
        HelpOverlay whole, inParts;
        for (auto* overlay : {&whole, &inParts}) {
            tourtest::setUp(*overlay, s);
            overlay->step = 2;
            overlay->backdrop = juce::Image(juce::Image::RGB, 245, 192, false);
            overlay->backdrop.clear({0, 0, 245, 96}, juce::Colours::white);
            overlay->backdrop.clear({0, 96, 245, 96}, juce::Colours::darkblue);
        }
        const auto expected = tourtest::paintOverFace(whole);

        // First a strip across the card and its shadow's top only, then the rest.
        juce::Image image(juce::Image::ARGB, inParts.getWidth(), inParts.getHeight(), true);
        {
            juce::Graphics g(image);
            g.fillAll(tourtest::faceGrey);
        }
        const auto card = whole.card.getSmallestIntegerContainer();
        const juce::Rectangle<int> strip(0, card.getY() - juce::roundToInt(4.0f * s), image.getWidth(), card.getHeight() / 3);
        juce::RectangleList<int> rest(image.getBounds());
        rest.subtract(strip);
        for (const auto& part : {juce::RectangleList<int>(strip), rest}) {
            juce::Graphics g(image);
            g.reduceClipRegion(part);
            inParts.paint(g);
        }

        // The glow pulses with the clock: its strokes are left out of the comparison.
        std::vector<juce::Rectangle<float>> glow;
        for (const auto& h : whole.highlightRects())
            glow.push_back(h.expanded(8.0f * s));
        int differ = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x) {
                const float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
                bool inGlow = false;
                for (const auto& g : glow)
                    inGlow = inGlow || (g.contains(px, py) && !g.reduced(18.0f * s).contains(px, py));
                differ += !inGlow && image.getPixelAt(x, y) != expected.getPixelAt(x, y);
            }
        EXPECT_EQ(differ, 0);
        EXPECT_EQ(inParts.card, whole.card);
        EXPECT_EQ(inParts.nextButton, whole.nextButton);
        EXPECT_EQ(inParts.closeButton, whole.closeButton);
    }
}

} // namespace
