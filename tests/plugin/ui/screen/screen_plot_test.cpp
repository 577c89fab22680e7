// The chord screen's plot from seeded voice histories: trail pieces, gaps and breaks, the
// fade of the oldest history, crossing stars, second marks, drawing order and note lines.
#include "plugin/ui/screen/screen_fixtures.h"
#include "ui/screen/ScreenPlot.h"

#include <gtest/gtest.h>

namespace zembrik2ui {
namespace {

using testing::freshState;
using testing::seedVoice;
using testing::subPathCount;
using testing::VoicePoint;

// Every segment of a voice's trail, as the screen cuts it.
std::vector<plot::TrailSegment> trailOf(const ScreenState& s, int voice)
{
    std::vector<plot::TrailSegment> segments;
    for (int first = 0; first < ScreenState::columns - 1; first += plot::segmentLength) {
        segments.emplace_back();
        plot::buildTrailSegment(s, voice, first, std::min(first + plot::segmentLength, ScreenState::columns - 1),
                                segments.back());
    }
    return segments;
}

TEST(ScreenPlot, AStateBreakSplitsTheTrail)
{
    auto s = freshState();
    seedVoice(s, 3, [](int i) { return VoicePoint{i < 200 ? 60.0f : 80.0f, 1.0f, 0.0f, i < 200 ? 7 : 8}; });
    const auto trail = trailOf(s, 3);

    // Positions 180..210: the break at 200 starts a second piece there; 19 + 10 lines, none
    // joining 199 to 200.
    const auto& broken = trail[6];
    EXPECT_EQ(subPathCount(broken.centre), 2);
    EXPECT_EQ(broken.lines, 29);
    EXPECT_EQ(broken.lower.pieceStarts.size(), 2u);
    EXPECT_EQ(broken.upper.pieceStarts.size(), 2u);

    // The other segments are whole; neighbours share their end point, so the line is continuous.
    for (size_t n = 0; n < trail.size(); ++n)
        if (n != 6) {
            EXPECT_EQ(subPathCount(trail[n].centre), 1) << n;
            EXPECT_EQ(trail[n].lines, n == trail.size() - 1 ? 29 : 30) << n;
        }
}

TEST(ScreenPlot, ASilentStretchLeavesAGapAndTheTrailResumes)
{
    auto s = freshState();
    seedVoice(s, 0, [](int i) { return VoicePoint{64.0f, i >= 100 && i < 110 ? 0.005f : 0.8f}; });
    const auto trail = trailOf(s, 0);
    const auto& gapped = trail[3]; // positions 90..120
    EXPECT_EQ(subPathCount(gapped.centre), 2);
    EXPECT_EQ(gapped.lines, 9 + 10); // 90..99 and 110..120
    EXPECT_FLOAT_EQ(gapped.centre.getBounds().getX(), plot::positionX(90.0f));
    EXPECT_NEAR(gapped.levelSum, 0.8f * 21.0f, 1e-4f);
}

TEST(ScreenPlot, ASinglePointDrawsNothing)
{
    auto s = freshState();
    seedVoice(s, 1, [](int i) { return VoicePoint{60.0f, i == 45 ? 1.0f : 0.0f}; });
    plot::TrailSegment segment;
    plot::buildTrailSegment(s, 1, 30, 60, segment);
    EXPECT_EQ(segment.lines, 0);
    EXPECT_EQ(subPathCount(segment.centre), 1);
}

TEST(ScreenPlot, TheOldestPartOfTheHistoryFadesIn)
{
    auto s = freshState();
    seedVoice(s, 2, [](int) { return VoicePoint{60.0f, 1.0f}; });
    const auto trail = trailOf(s, 2);
    // Full level gives (0.85 + 0.15) times the age fade: 0.35 at the left edge, 1 from 30 % on.
    EXPECT_NEAR(trail[0].opacity, 0.35f, 1e-6f);
    for (size_t n = 1; n < 5; ++n)
        EXPECT_GT(trail[n].opacity, trail[n - 1].opacity) << n;
    EXPECT_NEAR(trail[4].opacity, 0.35f + 0.65f * plot::smootherStep(120.0f / 126.0f), 1e-5f);
    for (size_t n = 5; n < trail.size(); ++n)
        EXPECT_FLOAT_EQ(trail[n].opacity, 1.0f) << n;

    // A quiet voice is fainter: (0.2 * 0.85 + 0.15) at full age.
    seedVoice(s, 2, [](int) { return VoicePoint{60.0f, 0.2f}; });
    EXPECT_NEAR(trailOf(s, 2).back().opacity, 0.2f * 0.85f + 0.15f, 1e-5f);
}

TEST(ScreenPlot, TheRibbonEdgesFollowTheValue)
{
    auto s = freshState();
    s.lastRecordTime = 0.0;
    seedVoice(s, 0, [](int) { return VoicePoint{60.0f, 1.0f, 2.0f}; });
    plot::TrailSegment segment;
    plot::buildTrailSegment(s, 0, 390, 419, segment);
    EXPECT_FLOAT_EQ(segment.largestValue, 2.0f);
    // Half width = value * 0.3 * (0.72 + 0.28 sin(...)): between 0.264 and 0.6 for value 2.
    const float spread = segment.upper.getBounds().getBottom() - segment.lower.getBounds().getY();
    EXPECT_GT(spread, 2 * 0.264f);
    EXPECT_LE(spread, 2 * 0.6f + 1e-4f);
}

TEST(ScreenPlot, TwoVoicesSwappingGiveOneStarAtTheCrossing)
{
    auto s = freshState();
    // Voice 0 rises from 60 to 62 between positions 300 and 301; voice 1 falls from 61.5 to 61.
    seedVoice(s, 0, [](int i) { return VoicePoint{i <= 300 ? 60.0f : 62.0f}; });
    seedVoice(s, 1, [](int i) { return VoicePoint{i <= 300 ? 61.5f : 61.0f}; });
    const auto stars = plot::findCrossingStars(s);
    ASSERT_EQ(stars.count, 1);
    // d0 = -1.5, d1 = 1: f = 0.6, pitch 60 + 2 * 0.6 = 61.2.
    EXPECT_NEAR(stars.items[0].x, plot::positionX(300.6f), 1e-3f);
    EXPECT_NEAR(stars.items[0].y, plot::pitchY(61.2f, s.pitchLow, s.pitchHigh), 1e-3f);
    EXPECT_FLOAT_EQ(stars.items[0].strength, 1.0f);
}

TEST(ScreenPlot, NoStarWhereAVoiceIsQuietOrChangesState)
{
    auto s = freshState();
    seedVoice(s, 0, [](int i) { return VoicePoint{i <= 300 ? 60.0f : 62.0f}; });
    for (int quiet : {300, 301}) { // quiet on either side of the crossing
        seedVoice(s, 1, [quiet](int i) { return VoicePoint{i <= 300 ? 61.5f : 61.0f, i == quiet ? 0.04f : 1.0f}; });
        EXPECT_EQ(plot::findCrossingStars(s).count, 0) << "quiet at " << quiet;
    }

    seedVoice(s, 1, [](int i) { return VoicePoint{i <= 300 ? 61.5f : 61.0f, 1.0f, 0.0f, i <= 300 ? 1 : 2}; });
    EXPECT_EQ(plot::findCrossingStars(s).count, 0);
}

TEST(ScreenPlot, StarsStopAtForty)
{
    auto s = freshState();
    // Two voices that swap at every column cross 419 times.
    seedVoice(s, 4, [](int i) { return VoicePoint{i % 2 == 0 ? 60.0f : 62.0f}; });
    seedVoice(s, 5, [](int i) { return VoicePoint{i % 2 == 0 ? 62.0f : 60.0f}; });
    const auto stars = plot::findCrossingStars(s);
    EXPECT_EQ(stars.count, plot::maxStars);
    // The scan runs oldest first, so the oldest crossings are kept, faded.
    EXPECT_NEAR(stars.items[0].x, plot::positionX(0.5f), 1e-3f);
    EXPECT_LT(stars.items[0].strength, 0.4f);
}

TEST(ScreenPlot, SecondMarksNeedAFullSecondOfColumns)
{
    for (uint64_t count : {0ull, 1ull, 59ull})
        for (int i = 0; i < ScreenState::columns; ++i)
            EXPECT_FALSE(plot::isSecondMark(count, i)) << count << " " << i;

    EXPECT_TRUE(plot::isSecondMark(60, 419));
    EXPECT_FALSE(plot::isSecondMark(60, 359)); // that column is number 0

    std::vector<int> marked;
    for (int i = 0; i < ScreenState::columns; ++i)
        if (plot::isSecondMark(1000, i))
            marked.push_back(i);
    // Column numbers 1000 - (419 - i) that are multiples of 60: 960, 900, ... 600.
    EXPECT_EQ(marked, (std::vector<int>{19, 79, 139, 199, 259, 319, 379}));
}

TEST(ScreenPlot, TheTopVoiceIsDrawnLast)
{
    auto s = freshState();
    auto order = plot::drawingOrder(s); // nobody sounds
    EXPECT_EQ(order, (std::array<int, 8>{0, 1, 2, 3, 4, 5, 6, 7}));

    seedVoice(s, 2, [](int) { return VoicePoint{70.0f}; });
    seedVoice(s, 5, [](int) { return VoicePoint{70.0f}; });   // a tie goes to the lower voice
    seedVoice(s, 6, [](int) { return VoicePoint{90.0f, 0.02f}; }); // not audible
    order = plot::drawingOrder(s);
    EXPECT_EQ(order, (std::array<int, 8>{0, 1, 3, 4, 5, 6, 7, 2}));
}

TEST(ScreenPlot, NoteLines)
{
    auto s = freshState();
    s.now = 20.0;

    // A slot that never held a note.
    EXPECT_FALSE(plot::noteLine(NoteEvent{}, s));
    // Ended before the window.
    EXPECT_FALSE(plot::noteLine(NoteEvent{10.0, 13.0, 60.0f, 0}, s));
    // Ended inside the window.
    EXPECT_TRUE(plot::noteLine(NoteEvent{12.0, 13.1, 60.0f, 0}, s));

    // A note of zero length still draws two units.
    const auto blip = plot::noteLine(NoteEvent{19.0, 19.0, 64.0f, 1}, s);
    ASSERT_TRUE(blip);
    EXPECT_FLOAT_EQ(blip->x1 - blip->x0, 2.0f);
    EXPECT_FALSE(blip->sounding);
    EXPECT_NEAR(blip->opacity, 0.85f, 1e-6f);

    // Held longer than the window: the head stays at "now", the line has faded out.
    const auto held = plot::noteLine(NoteEvent{12.0, -1.0, 67.0f, 2}, s);
    ASSERT_TRUE(held);
    EXPECT_TRUE(held->sounding);
    EXPECT_FLOAT_EQ(held->x0, plot::oldestX);
    EXPECT_FLOAT_EQ(held->x1, plot::nowX);
    EXPECT_FLOAT_EQ(held->opacity, 0.0f);
    EXPECT_FLOAT_EQ(held->y, plot::pitchY(67.0f, s.pitchLow, s.pitchHigh));

    // A sounding note that began at time 0 still shows (only the empty-slot pattern is skipped).
    s.now = 1.0;
    EXPECT_TRUE(plot::noteLine(NoteEvent{0.0, -1.0, 60.0f, 0}, s));
}

TEST(ScreenPlot, VoiceColoursGreyWithTheColourAmount)
{
    EXPECT_EQ(plot::voiceColour(9, false, 1.0f), juce::Colour(0xFFF2F7FFu)); // low three bits
    EXPECT_EQ(plot::voiceColour(0, true, 0.999f), juce::Colour(0xFFE284A8u));

    const auto grey = plot::voiceColour(0, true, 0.0f);
    const auto expected = juce::Colour(0xFFE284A8u).withMultipliedSaturation(0.0f).interpolatedWith(
        juce::Colour(0xFF8A8A8Au), 0.6f);
    EXPECT_EQ(grey, expected);
    EXPECT_EQ(grey.getRed(), grey.getGreen());
}

TEST(ScreenPlot, OpacityBecomesAnAlphaByte)
{
    const juce::Colour c(0xFF102030u);
    EXPECT_EQ(plot::withOpacity(c, -0.5f).getAlpha(), 0);
    EXPECT_EQ(plot::withOpacity(c, 0.0f).getAlpha(), 0);
    EXPECT_EQ(plot::withOpacity(c, 0.5f).getAlpha(), 128);
    EXPECT_EQ(plot::withOpacity(c, 1.5f).getAlpha(), 255);
    EXPECT_EQ(plot::withOpacity(c, 0.5f).withAlpha(juce::uint8(255)), c);
}

} // namespace
} // namespace zembrik2ui
