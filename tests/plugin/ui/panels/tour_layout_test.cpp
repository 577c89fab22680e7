// The tour overlay's arithmetic: easing, highlight merging and moving, card placement and
// the emphasised words of a card's text.
#include "ui/kit/FaceLayout.h"
#include "ui/panels/HelpOverlayLayout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using zembrik2ui::inflateAndMerge;
using zembrik2ui::placeTourCard;
using Rect = juce::Rectangle<float>;
using Anchor = juce::Rectangle<int>;

std::string show(const std::vector<Rect>& rects)
{
    std::string s;
    for (const auto& r : rects)
        s.append("(").append(r.toString().toStdString()).append(") ");
    return s;
}

void expectRects(const std::vector<Rect>& got, const std::vector<Rect>& want, const char* name)
{
    ASSERT_EQ(got.size(), want.size()) << name << ": " << show(got);
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_NEAR(got[i].getX(), want[i].getX(), 1e-3f) << name << " #" << i << ": " << show(got);
        EXPECT_NEAR(got[i].getY(), want[i].getY(), 1e-3f) << name << " #" << i << ": " << show(got);
        EXPECT_NEAR(got[i].getWidth(), want[i].getWidth(), 1e-3f) << name << " #" << i << ": " << show(got);
        EXPECT_NEAR(got[i].getHeight(), want[i].getHeight(), 1e-3f) << name << " #" << i << ": " << show(got);
    }
}

TEST(TourEase, EasesOutAndHoldsOutsideTheUnitRange)
{
    const struct {
        float u, eased;
    } cases[] = {{-0.5f, 0.0f}, {0.0f, 0.0f}, {0.5f, 0.875f}, {1.0f, 1.0f}, {2.0f, 1.0f}};
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(zembrik2ui::tourEase(c.u), c.eased) << c.u;
}

TEST(TourHighlights, AnchorsGrowThenOverlappingOnesMerge)
{
    const struct {
        const char* name;
        std::vector<Anchor> anchors;
        float margin;
        std::vector<Rect> want;
    } cases[] = {
        {"none", {}, 6.0f, {}},
        {"one grows on every side", {{100, 50, 40, 20}}, 6.0f, {{94, 44, 52, 32}}},
        {"overlapping after growth become their union", {{0, 0, 10, 10}, {20, 0, 10, 10}}, 6.0f, {{-6, -6, 42, 22}}},
        // 10 apart grows to exactly touching edges: they stay two.
        {"touching edges stay apart", {{0, 0, 10, 10}, {22, 0, 10, 10}}, 6.0f, {{-6, -6, 22, 22}, {16, -6, 22, 22}}},
        {"touching edges stay apart, either way round", {{0, 22, 10, 10}, {0, 0, 10, 10}}, 6.0f,
         {{-6, 16, 22, 22}, {-6, -6, 22, 22}}},
        {"a union that reaches a third merges again",
         {{0, 0, 10, 10}, {200, 0, 10, 10}, {14, 0, 180, 10}},
         6.0f,
         {{-6, -6, 222, 22}}},
        {"merge keeps the first one's place in the list",
         {{500, 0, 10, 10}, {0, 0, 10, 10}, {505, 5, 10, 10}},
         0.0f,
         {{500, 0, 15, 15}, {0, 0, 10, 10}}},
        {"a negative margin shrinks to nothing, never below", {{0, 0, 4, 40}}, -3.0f, {{3, 3, 0, 34}}},
        {"empty highlights never merge", {{5, 5, 0, 0}, {0, 0, 10, 10}}, 0.0f, {{5, 5, 0, 0}, {0, 0, 10, 10}}},
    };
    for (const auto& c : cases)
        expectRects(inflateAndMerge(c.anchors, c.margin), c.want, c.name);
}

TEST(TourHighlights, MoveFromPartnersFromNothingOrFromTheOldUnion)
{
    const std::vector<Rect> one {{100, 100, 100, 50}};
    const std::vector<Rect> two {{0, 0, 40, 40}, {300, 300, 60, 20}};
    const struct {
        const char* name;
        std::vector<Rect> from, target;
        float progress;
        std::vector<Rect> want;
    } cases[] = {
        {"settled", two, one, 1.0f, one},
        {"from nowhere: 60 % around its centre", {}, one, 0.0f, {{120, 110, 60, 30}}},
        {"from nowhere, half way", {}, one, 0.5f, {{110, 105, 80, 40}}},
        {"from an empty highlight counts as nowhere", {{5, 5, 0, 0}, {1, 1, 0, 0}}, one, 0.0f, {{120, 110, 60, 30}}},
        {"one to two: both leave the old one", one, two, 0.0f, {one[0], one[0]}},
        {"two to two: each to its partner", two, {{40, 40, 40, 40}, {300, 200, 60, 20}}, 0.5f,
         {{20, 20, 40, 40}, {300, 250, 60, 20}}},
        {"two to one: from their union", two, one, 0.0f, {{0, 0, 360, 320}}},
        {"to nowhere: nothing", two, {}, 0.3f, {}},
    };
    for (const auto& c : cases)
        expectRects(zembrik2ui::moveHighlights(c.from, c.target, c.progress), c.want, c.name);
}

TEST(TourCardPlacement, KeepsClearOfTheHighlightsAndInsideTheWindow)
{
    // A 980 x 770 window at scale 1 and a 420 x 300 card, unless a case says otherwise: the
    // card is kept in x 8..552, y 8..462, and 18 px from the highlights.
    const struct {
        const char* name;
        float width, height, cardW, cardH;
        std::vector<Rect> highlights;
        float scale;
        juce::Point<float> want;
    } cases[] = {
        {"none: centred, a little above the middle", 980, 770, 420, 300, {}, 1.0f, {280, 188.8f}},
        {"none, tall card: pushed down to 10", 980, 770, 420, 700, {}, 1.0f, {280, 10}},
        {"at the top edge: below", 980, 770, 420, 300, {{100, 20, 200, 60}}, 1.0f, {8, 98}},
        {"at the top edge, scaled: the gap scales", 1470, 1155, 630, 450, {{150, 30, 300, 90}}, 1.5f, {8, 147}},
        {"at the bottom edge: above", 980, 770, 420, 300, {{300, 650, 380, 100}}, 1.0f, {280, 332}},
        {"at the left edge: right", 980, 770, 420, 300, {{10, 200, 150, 300}}, 1.0f, {178, 200}},
        {"at the right edge: left", 980, 770, 420, 300, {{820, 200, 150, 300}}, 1.0f, {382, 200}},
        {"two highlights count as their union", 980, 770, 420, 300, {{10, 200, 50, 50}, {110, 450, 50, 50}},
         1.0f, {178, 200}},
        // Fits nowhere: every candidate overlaps, the least overlap wins.
        {"fits nowhere: the smallest overlap wins", 980, 770, 420, 300, {{50, 300, 880, 440}}, 1.0f, {280, 8}},
        {"fits nowhere: ties keep the earlier candidate", 980, 770, 420, 300, {{50, 50, 880, 670}}, 1.0f,
         {280, 462}},
        {"fits nowhere: less than 0.5 smaller is still a tie", 980, 770, 420, 300, {{50, 50.001f, 880, 669.999f}},
         1.0f, {280, 462}},
        {"window narrower than the card: pinned at 8", 430, 770, 420, 300, {{100, 20, 200, 60}}, 1.0f, {8, 98}},
        // Below and above both land at the top, over the highlight; right is clear.
        {"card taller than the window: pinned at 8", 980, 300, 420, 400, {{100, 20, 200, 60}}, 1.0f, {318, 8}},
    };
    for (const auto& c : cases) {
        const auto card = placeTourCard(c.width, c.height, c.cardW, c.cardH, c.highlights, c.scale);
        EXPECT_NEAR(card.getX(), c.want.x, 1e-3f) << c.name;
        EXPECT_NEAR(card.getY(), c.want.y, 1e-3f) << c.name;
        EXPECT_EQ(card.getWidth(), c.cardW) << c.name;
        EXPECT_EQ(card.getHeight(), c.cardH) << c.name;
    }
}

// The glow around the screen pulses many times a second; were its repaints to reach the pads
// just above the screen's highlight, all seven would paint again with every pulse, unseen under
// the dim layer.
TEST(TourGlowBands, AroundTheScreenTheyStayOffThePads)
{
    for (float s : {1.0f, 1.25f, 1.5f, 2.0f}) {
        const auto scaled = [s](juce::Rectangle<float> r) { return r.transformedBy(juce::AffineTransform::scale(s)); };
        const auto highlights = zembrik2ui::inflateAndMerge({scaled(zembrik2ui::layout::screen).getSmallestIntegerContainer()},
                                                            zembrik2ui::tourHighlightMargin * s);
        ASSERT_EQ(highlights.size(), 1u);
        for (const auto& band : zembrik2ui::glowBands(highlights[0], zembrik2ui::tourGlowReach(s)))
            for (int i = 0; i < 7; ++i)
                EXPECT_FALSE(band.getSmallestIntegerContainer().intersects(
                    scaled(zembrik2ui::layout::pad(i)).getSmallestIntegerContainer()))
                    << "scale " << s << ", pad " << i + 1 << ", band " << band.toString();
    }
}

TEST(TourCardText, OnlyUpperCaseWordsOfTwoLettersOrMoreStandOut)
{
    const struct {
        const char* word;
        bool emphasised;
    } cases[] = {
        {"GLIDES", true}, {"FX:", true},       {"(SYNC)", true}, {"DAW:", true}, {"NOTE", true},
        {"3D", false},    {"1-minute", false}, {"?", false},     {"A", false},   {"Hit", false},
        {"ONE,", true},   {"", false},         {"3rd", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(zembrik2ui::isEmphasisedWord(juce::String(juce::CharPointer_UTF8(c.word))), c.emphasised) << c.word;
}

// Each stroke of the glow, at each scale, lies within the bands its reach gives: a pulse that
// repaints only those bands leaves none of the stroke's pixels behind. The two narrow strokes'
// bands leave the anchor inside the highlight (a live screen) alone.
TEST(TourGlowBands, EachStrokeLiesWithinItsOwnReach)
{
    for (float s : {0.6f, 1.0f, 1.5f})
        for (const auto& anchor : {juce::Rectangle<float>(244.0f, 214.0f, 572.0f, 240.0f), {94.3f, 74.6f, 388.0f, 188.0f}})
            for (const auto& stroke : zembrik2ui::glowStrokes(0.5f, 1.0f)) {
                SCOPED_TRACE("scale " + std::to_string(s) + ", anchor " + anchor.toString().toStdString() + ", stroke "
                             + std::to_string(stroke.width));
                const auto onFace = anchor.transformedBy(juce::AffineTransform::scale(s));
                const auto highlight = onFace.expanded(zembrik2ui::tourHighlightMargin * s);
                juce::Path outline, stroked;
                outline.addRoundedRectangle(highlight, zembrik2ui::tourHoleCorner * s);
                juce::PathStrokeType(stroke.width * s, juce::PathStrokeType::mitered, juce::PathStrokeType::butt)
                    .createStrokedPath(stroked, outline);
                // Painted: every pixel the stroke's edge table gives a level above 0.
                const juce::EdgeTable painted(stroked.getBounds().getSmallestIntegerContainer().expanded(2), stroked, {});
                juce::RectangleList<int> bands;
                for (const auto& band : zembrik2ui::glowBands(highlight, zembrik2ui::glowStrokeReach(s, stroke.width)))
                    bands.add(band.getSmallestIntegerContainer());
                struct Check {
                    const juce::RectangleList<int>& bands;
                    int missed = 0;
                    void setEdgeTableYPos(int yPos) { y = yPos; }
                    void handleEdgeTablePixel(int x, int level) { missed += level > 0 && !bands.containsPoint({x, y}); }
                    void handleEdgeTablePixelFull(int x) { missed += !bands.containsPoint({x, y}); }
                    void handleEdgeTableLine(int x, int width, int level)
                    {
                        for (int i = 0; i < width; ++i)
                            handleEdgeTablePixel(x + i, level);
                    }
                    void handleEdgeTableLineFull(int x, int width)
                    {
                        for (int i = 0; i < width; ++i)
                            handleEdgeTablePixelFull(x + i);
                    }
                    int y = 0;
                } check {bands};
                painted.iterate(check);
                EXPECT_EQ(check.missed, 0);
                EXPECT_FALSE(bands.containsPoint(highlight.getCentre().toInt()));

                // The whole pixels of the anchor.
                const auto inside = juce::Rectangle<int>::leftTopRightBottom(
                    static_cast<int>(std::ceil(onFace.getX())), static_cast<int>(std::ceil(onFace.getY())),
                    static_cast<int>(std::floor(onFace.getRight())), static_cast<int>(std::floor(onFace.getBottom())));
                if (stroke.width < zembrik2ui::widestGlowStroke) {
                    EXPECT_FALSE(bands.intersects(inside)) << bands.getBounds().toString();
                }
            }
    // The widest stroke's own reach is no wider than the one the editor's repaints keep clear of.
    for (float s : {0.6f, 1.0f, 1.5f}) {
        const auto own = zembrik2ui::glowStrokeReach(s, zembrik2ui::widestGlowStroke);
        EXPECT_LE(own.out, zembrik2ui::tourGlowReach(s).out);
        EXPECT_LE(own.in, zembrik2ui::tourGlowReach(s).in);
    }
}

// A pulse repaints as far as the widest stroke whose alpha changed reaches: the thin bright
// edge changes with nearly every tick, the wide faint strokes far less often.
TEST(TourGlowPulse, RepaintsForTheWidestStrokeThatChanged)
{
    const struct {
        float before, after, transition, width;
    } cases[] = {
        {0.5f, 0.5f, 1.0f, 0.0f},    // nothing moved
        {0.496f, 0.5f, 1.0f, 0.0f},  // within one level of every stroke
        {0.5f, 0.504f, 1.0f, 0.0f},
        {0.490f, 0.500f, 1.0f, 1.5f}, // the edge only
        {0.465f, 0.475f, 1.0f, 6.0f}, // the middle stroke and the edge
        {0.500f, 0.507f, 1.0f, 14.0f},
        {0.0f, 1.0f, 1.0f, 14.0f},
        {0.0f, 1.0f, 0.0f, 1.5f},     // before a move fades them in the wide strokes are not drawn
    };
    for (const auto& c : cases)
        EXPECT_EQ(zembrik2ui::widestChangedStroke(c.before, c.after, c.transition), c.width)
            << c.before << " to " << c.after << " at " << c.transition;

    // The alphas at either end of the pulse: 0.05, 0.10 and 0.55, then 0.11, 0.20 and 0.90.
    const auto low = zembrik2ui::glowStrokes(0.0f, 1.0f);
    EXPECT_EQ(low[0].alpha, 13);
    EXPECT_EQ(low[1].alpha, 26);
    EXPECT_EQ(low[2].alpha, 140);
    const auto high = zembrik2ui::glowStrokes(1.0f, 1.0f);
    EXPECT_EQ(high[0].alpha, 28);
    EXPECT_EQ(high[1].alpha, 51);
    EXPECT_NEAR(high[2].alpha, 230, 1);
    EXPECT_NEAR(zembrik2ui::glowPulse(0.0), 0.5f, 1e-6f);
    EXPECT_NEAR(zembrik2ui::glowPulse(0.55), 1.0f, 1e-6f); // a quarter of 2.2 s
}

} // namespace
