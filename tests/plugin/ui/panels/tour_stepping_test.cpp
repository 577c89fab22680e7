// Stepping through the tour: moveStep, the clicks and hovers on the card, and the clock that
// animates the cards and keeps the glow pulsing.
#include "plugin/ui/panels/tour_fixture.h"

#include "ui/panels/HelpOverlayLayout.h"

#include <gtest/gtest.h>

namespace {

using zembrik2ui::HelpOverlay;

juce::MouseEvent mouseAt(juce::Component& component, juce::Point<int> position)
{
    const auto p = position.toFloat();
    const auto now = juce::Time::getCurrentTime();
    return {juce::Desktop::getInstance().getMainMouseSource(), p, {}, juce::MouseInputSource::defaultPressure,
            juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation,
            juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY, &component, &component,
            now, p, now, 1, false};
}

class TourStepping : public ::testing::Test {
protected:
    void SetUp() override
    {
        tourtest::setUp(overlay, 1.0f);
        overlay.onClose = [this] { ++closes; };
        last = static_cast<int>(overlay.steps.size()) - 1;
    }

    // Clicks where the overlay last drew something; paints first, as the screen would have.
    void clickAt(juce::Point<int> position)
    {
        overlay.mouseUp(mouseAt(overlay, position));
        tourtest::paintOverFace(overlay);
    }

    static juce::Point<int> centreOf(juce::Rectangle<int> r) { return r.getCentre(); }

    // Lets the running animation finish, as if its clock had run half a second.
    void settle()
    {
        overlay.startTime = juce::Time::getMillisecondCounterHiRes() - 500.0;
        overlay.timerCallback();
    }

    HelpOverlay overlay;
    int closes = 0;
    int last = 0;
};

TEST_F(TourStepping, MoveStepClampsAndRestartsNothingAtEitherEnd)
{
    overlay.moveStep(-1);
    EXPECT_EQ(overlay.step, 0);
    EXPECT_EQ(overlay.cardProgress, 1.0f);
    EXPECT_FALSE(overlay.isTimerRunning());

    overlay.moveStep(+1);
    EXPECT_EQ(overlay.step, 1);
    EXPECT_EQ(overlay.cardProgress, 0.0f);
    EXPECT_EQ(overlay.transitionProgress, 0.0f);
    EXPECT_TRUE(overlay.fromRects.empty()); // card 0 points nowhere
    EXPECT_TRUE(overlay.isTimerRunning());
    EXPECT_EQ(overlay.getTimerInterval(), 16);

    overlay.moveStep(+100);
    EXPECT_EQ(overlay.step, last);

    settle();
    settle();
    const auto startedAt = overlay.startTime;
    overlay.moveStep(+1);
    EXPECT_EQ(overlay.step, last);
    EXPECT_EQ(overlay.startTime, startedAt);
    EXPECT_EQ(overlay.cardProgress, 1.0f);
    EXPECT_EQ(overlay.transitionProgress, 1.0f);

    HelpOverlay empty;
    empty.moveStep(+1);
    EXPECT_EQ(empty.step, 0);
    EXPECT_FALSE(empty.isTimerRunning());
    EXPECT_TRUE(empty.highlightRects().empty());
}

TEST_F(TourStepping, HighlightsMoveFromWhereTheyStandAtTheMoment)
{
    overlay.moveStep(+1); // from nowhere: the pads' highlight grows from 60 % around its centre
    const auto pads = zembrik2ui::inflateAndMerge(overlay.steps[1].anchors, 6.0f);
    ASSERT_EQ(pads.size(), 1u);
    const auto grown = overlay.highlightRects();
    ASSERT_EQ(grown.size(), 1u);
    EXPECT_EQ(grown[0], pads[0].withSizeKeepingCentre(pads[0].getWidth() * 0.6f, pads[0].getHeight() * 0.6f));

    // Interrupted at once: the next move starts from the small highlight, not the settled one.
    overlay.moveStep(+1);
    EXPECT_EQ(overlay.fromRects, grown);

    settle();
    settle();
    overlay.moveStep(+1); // one highlight to two: both start from the one
    const auto split = overlay.highlightRects();
    ASSERT_EQ(split.size(), 2u);
    EXPECT_EQ(split[0], overlay.fromRects[0]);
    EXPECT_EQ(split[1], overlay.fromRects[0]);
}

TEST_F(TourStepping, ClicksGoOnGoBackSkipAndFinish)
{
    tourtest::paintOverFace(overlay);
    EXPECT_TRUE(overlay.backButton.isEmpty()); // none on the first card

    clickAt(centreOf(overlay.nextButton));
    EXPECT_EQ(overlay.step, 1);
    ASSERT_FALSE(overlay.backButton.isEmpty());

    clickAt(centreOf(overlay.backButton));
    EXPECT_EQ(overlay.step, 0);

    // The card's text and the dimmed face both count as NEXT.
    clickAt(overlay.card.getCentre().toInt());
    EXPECT_EQ(overlay.step, 1);
    clickAt({2, 2});
    EXPECT_EQ(overlay.step, 2);

    clickAt(centreOf(overlay.closeButton));
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(overlay.step, 2);

    overlay.moveStep(last);
    tourtest::paintOverFace(overlay);
    EXPECT_TRUE(overlay.closeButton.isEmpty()); // no SKIP on the last card
    clickAt(centreOf(overlay.nextButton)); // START PLAYING
    EXPECT_EQ(closes, 2);
    clickAt({2, 2});
    EXPECT_EQ(closes, 3);
    EXPECT_EQ(overlay.step, last);
    clickAt(centreOf(overlay.backButton));
    EXPECT_EQ(overlay.step, last - 1);
    EXPECT_EQ(closes, 3);
}

TEST_F(TourStepping, WithoutACloseCallbackSkipGoesOnAndTheLastClickDoesNothing)
{
    overlay.onClose = nullptr;
    tourtest::paintOverFace(overlay);
    clickAt(centreOf(overlay.closeButton));
    EXPECT_EQ(overlay.step, 1);

    overlay.moveStep(last);
    tourtest::paintOverFace(overlay);
    clickAt(centreOf(overlay.nextButton));
    EXPECT_EQ(overlay.step, last);
}

TEST_F(TourStepping, HoverFollowsTheButtonUnderTheMouse)
{
    overlay.moveStep(+1);
    tourtest::paintOverFace(overlay);
    const struct {
        juce::Point<int> at;
        int hover;
    } moves[] = {
        {centreOf(overlay.backButton), 1},
        {centreOf(overlay.nextButton), 2},
        {centreOf(overlay.closeButton), 3},
        {overlay.card.getCentre().toInt(), 0},
        {{2, 2}, 0},
    };
    for (const auto& move : moves) {
        overlay.mouseMove(mouseAt(overlay, move.at));
        EXPECT_EQ(overlay.hover, move.hover) << move.at.toString();
    }

    overlay.mouseMove(mouseAt(overlay, centreOf(overlay.nextButton)));
    overlay.mouseExit(mouseAt(overlay, {-5, -5}));
    EXPECT_EQ(overlay.hover, 0);
}

TEST_F(TourStepping, TheClockEasesBothAnimationsThenPulsesOrStops)
{
    overlay.moveStep(+1);

    // 210 ms in: the highlight is half way through its 0.42 s, 87.5 % of the way; the
    // card (0.30 s) is 97.3 % in.
    overlay.startTime = juce::Time::getMillisecondCounterHiRes() - 210.0;
    overlay.timerCallback();
    EXPECT_NEAR(overlay.transitionProgress, 0.875f, 0.01f);
    EXPECT_NEAR(overlay.cardProgress, 0.973f, 0.01f);
    EXPECT_EQ(overlay.getTimerInterval(), 16);

    // Settled on a card with anchors: the glow keeps the timer going at about 30 Hz.
    settle();
    EXPECT_EQ(overlay.cardProgress, 1.0f);
    EXPECT_EQ(overlay.transitionProgress, 1.0f);
    EXPECT_EQ(overlay.getTimerInterval(), 33);
    overlay.timerCallback();
    EXPECT_TRUE(overlay.isTimerRunning());

    // Back on the card without anchors: the timer stops on the tick after settling.
    overlay.moveStep(-1);
    settle();
    EXPECT_TRUE(overlay.isTimerRunning());
    overlay.timerCallback();
    EXPECT_FALSE(overlay.isTimerRunning());
}

TEST_F(TourStepping, HidingTheOverlayStopsItsClock)
{
    overlay.setVisible(true);
    overlay.moveStep(+1);
    ASSERT_TRUE(overlay.isTimerRunning());
    overlay.setVisible(false);
    EXPECT_FALSE(overlay.isTimerRunning());
}

} // namespace
