// The tour overlay painted without a screen: the face shows through the highlights only,
// and the card lands inside the window, clear of them, with the buttons its card needs.
#include "plugin/ui/panels/tour_fixture.h"

#include "ui/kit/Palette.h"
#include "ui/panels/HelpOverlayLayout.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <vector>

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

// The face need not paint where the overlay's dim layer covers it wholly: there the overlay
// over two different faces must give the same pixels, at whole and fractional scales, while
// the highlights (and only they, with their smoothed edges) are left out of that area.
TEST(TourPaintBackdrop, WhereTheDimLayerCoversTheFaceWhollyNoFaceShows)
{
    for (float s : {1.0f, 1.37f})
        for (int step : {1, 2, 3}) {
            HelpOverlay overlay;
            tourtest::setUp(overlay, s);
            overlay.step = step;
            overlay.backdrop = juce::Image(juce::Image::RGB, 245, 192, false);
            overlay.backdrop.clear(overlay.backdrop.getBounds(), juce::Colours::white);
            EXPECT_TRUE(overlay.whollyDimmed().isEmpty()) << "hidden, it covers nothing";
            overlay.setVisible(true);
            const auto area = overlay.whollyDimmed();

            std::array<juce::Image, 2> images;
            const juce::Colour faces[] = {juce::Colours::black, juce::Colour(0xffff2050)};
            for (size_t k = 0; k < images.size(); ++k) {
                images[k] = juce::Image(juce::Image::ARGB, overlay.getWidth(), overlay.getHeight(), true);
                juce::Graphics g(images[k]);
                g.fillAll(faces[k]);
                overlay.paint(g);
            }
            int covered = 0;
            for (const auto& r : area)
                for (int y = r.getY(); y < r.getBottom(); ++y)
                    for (int x = r.getX(); x < r.getRight(); ++x) {
                        ++covered;
                        ASSERT_EQ(images[0].getPixelAt(x, y), images[1].getPixelAt(x, y))
                            << "scale " << s << ", card " << step << ": the face shows at " << x << "," << y;
                    }
            EXPECT_GT(covered, overlay.getWidth() * overlay.getHeight() / 2);
            for (const auto& highlight : overlay.highlightRects())
                EXPECT_FALSE(area.intersects(highlight.getSmallestIntegerContainer())) << "scale " << s;
        }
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
// shadow, often together with rows of the live face inside a hole. Whatever the paints before
// covered, each repaint draws what a whole paint draws, the glow included.
TEST(TourPaintKept, ARepaintOfPartsDrawsWhatAWholePaintDraws)
{
    using Region = juce::RectangleList<int>;
    // The paints, in order, over a whole paint or over a window not painted yet.
    struct Case {
        const char* name;
        bool overAWholePaint;
        std::function<std::vector<Region>(const HelpOverlay&, juce::Rectangle<int> image)> paints;
    };
    const auto glowBands = [](const HelpOverlay& overlay) {
        Region bands;
        for (const auto& h : overlay.highlightRects())
            for (const auto& band : zembrik2ui::glowBands(h, zembrik2ui::tourGlowReach(overlay.scale)))
                bands.add(band.getSmallestIntegerContainer());
        return bands;
    };
    const Case cases[] = {
        {"a strip across the card first, then the rest", false,
         [](const HelpOverlay& overlay, juce::Rectangle<int> image) {
             const auto card = overlay.card.getSmallestIntegerContainer();
             const juce::Rectangle<int> strip(0, card.getY() - juce::roundToInt(4.0f * overlay.scale), image.getWidth(),
                                              card.getHeight() / 3);
             Region rest(image);
             rest.subtract(strip);
             return std::vector<Region> {Region(strip), rest};
         }},
        {"the glow's bands", true,
         [&](const HelpOverlay& overlay, juce::Rectangle<int>) { return std::vector<Region> {glowBands(overlay)}; }},
        {"the glow's bands with rows of the face in the hole", true,
         [&](const HelpOverlay& overlay, juce::Rectangle<int>) {
             auto region = glowBands(overlay);
             const auto hole = overlay.highlightRects().front().toNearestInt();
             region.add(hole.reduced(30).withHeight(12));
             region.add(hole.reduced(30).withTrimmedTop(hole.getHeight() / 2).withHeight(20));
             return std::vector<Region> {region};
         }},
        {"bands across the window, cutting the hole and the card", false,
         [](const HelpOverlay&, juce::Rectangle<int> image) {
             std::vector<Region> bands;
             for (int y = 0; y < image.getHeight(); y += 97)
                 bands.emplace_back(image.withY(y).withHeight(97).getIntersection(image));
             return bands;
         }},
    };

    for (const float s : {1.0f, 1.5f})
        for (const auto& c : cases) {
            SCOPED_TRACE("scale " + std::to_string(s) + ", " + c.name);
            HelpOverlay whole, inParts;
            for (auto* overlay : {&whole, &inParts}) {
                tourtest::setUp(*overlay, s);
                overlay->step = 2;
                overlay->pulseSeconds = 0.4; // the same moment of the glow's pulse
                overlay->backdrop = juce::Image(juce::Image::RGB, 245, 192, false);
                overlay->backdrop.clear({0, 0, 245, 96}, juce::Colours::white);
                overlay->backdrop.clear({0, 96, 245, 96}, juce::Colours::darkblue);
            }
            const auto expected = tourtest::paintOverFace(whole);

            auto image = c.overAWholePaint ? tourtest::paintOverFace(inParts)
                                           : juce::Image(juce::Image::ARGB, whole.getWidth(), whole.getHeight(), true);
            for (const auto& part : c.paints(whole, image.getBounds())) {
                juce::Graphics g(image);
                g.reduceClipRegion(part);
                g.fillAll(tourtest::faceGrey); // the face under the repainted area
                inParts.paint(g);
            }

            int differ = 0;
            for (int y = 0; y < image.getHeight(); ++y)
                for (int x = 0; x < image.getWidth(); ++x)
                    differ += image.getPixelAt(x, y) != expected.getPixelAt(x, y);
            EXPECT_EQ(differ, 0);
            EXPECT_EQ(inParts.card, whole.card);
            EXPECT_EQ(inParts.nextButton, whole.nextButton);
            EXPECT_EQ(inParts.closeButton, whole.closeButton);
        }
}

} // namespace
