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

} // namespace
