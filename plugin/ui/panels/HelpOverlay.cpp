/*
 * Runs the help tour's overlay. moveStep snapshots the current highlights and restarts the
 * animation, and a 16 ms timer eases the card in over 0.30 s and the highlights over 0.42 s. Once
 * both finish, the timer drops to 33 ms and only records a pending glow time. The editor's
 * showPulse then repaints just the edge bands whose stroke alpha changed. hides and whollyDimmed
 * tell the editor which areas the dim layer covers, and both report nothing until a backdrop image
 * exists. Mouse handling maps back, close and anywhere-else clicks onto moveStep and onClose.
 */
#include "ui/panels/HelpOverlay.h"

#include "ui/panels/HelpOverlayLayout.h"

#include <utility>

namespace zembrik2ui {
namespace {

constexpr int animationIntervalMs = 16;
constexpr int pulseIntervalMs = 33; // about 30 frames a second for the glow
constexpr double cardSeconds = 0.30;
constexpr double transitionSeconds = 0.42;

double now()
{
    return juce::Time::getMillisecondCounterHiRes();
}

} // namespace

const TourStep* HelpOverlay::currentStep() const
{
    if (steps.empty())
        return nullptr;
    // Clamps step, so an out-of-range step still shows the nearest card.
    return &steps[static_cast<size_t>(juce::jlimit(0, static_cast<int>(steps.size()) - 1, step))];
}

void HelpOverlay::moveStep(int delta)
{
    if (steps.empty())
        return;
    const int target = juce::jlimit(0, static_cast<int>(steps.size()) - 1, step + delta);
    if (target == step)
        return;

    // The snapshot is taken before step changes, so a move in mid-transition starts from where the
    // highlights are now drawn.
    fromRects = highlightRects();
    step = target;
    cardProgress = 0.0f;
    transitionProgress = 0.0f;
    startTime = now();
    startTimer(animationIntervalMs);
    repaint();
}

std::vector<juce::Rectangle<float>> HelpOverlay::highlightRects() const
{
    const auto* current = currentStep();
    if (current == nullptr)
        return {};
    auto target = inflateAndMerge(current->anchors, tourHighlightMargin * scale);
    if (transitionProgress >= 1.0f)
        return target;
    return moveHighlights(fromRects, target, transitionProgress);
}

void HelpOverlay::timerCallback()
{
    if (cardProgress < 1.0f || transitionProgress < 1.0f) {
        // During the animation the glow's time keeps up with the clock and any pending pulse is
        // dropped, so the glow does not jump when the pulses resume.
        pulseSeconds = now() / 1000.0;
        pulseToShow.reset();
        const double seconds = (now() - startTime) / 1000.0;
        cardProgress = tourEase(static_cast<float>(seconds / cardSeconds));
        transitionProgress = tourEase(static_cast<float>(seconds / transitionSeconds));
        repaint();
        // Once both eases finish, the timer slows to the glow's rate.
        if (cardProgress >= 1.0f && transitionProgress >= 1.0f)
            startTimer(pulseIntervalMs);
        return;
    }

    const auto* current = currentStep();
    // A step with nothing highlighted has no glow to pulse, so the timer stops.
    if (current == nullptr || current->anchors.empty()) {
        stopTimer();
        return;
    }
    // Settled: only the glow pulses, shown by the editor's next tick.
    pulseToShow = now() / 1000.0;
}

void HelpOverlay::showPulse()
{
    if (!pulseToShow)
        return;
    // The stroke comparison needs the glow's old time, so it is kept while the pending time takes
    // its place.
    const double before = std::exchange(pulseSeconds, *pulseToShow);
    pulseToShow.reset();
    // Only the bands along the highlights' edges are repainted, and only as wide as the
    // widest stroke whose alpha changed reaches (the wide, faint ones change every other
    // pulse or less).
    const float width = widestChangedStroke(glowPulse(before), glowPulse(pulseSeconds), transitionProgress);
    // No stroke's alpha changed, so nothing is repainted.
    if (width <= 0.0f)
        return;
    const auto reach = glowStrokeReach(scale, width);
    for (const auto& r : highlightRects())
        for (const auto& band : glowBands(r, reach)) {
            const auto area = band.getSmallestIntegerContainer().getIntersection(getLocalBounds());
            if (!area.isEmpty())
                repaint(area);
        }
}

bool HelpOverlay::hides(juce::Rectangle<int> area) const
{
    // Without its picture of the face the dim layer lets the face show through.
    if (!isVisible() || steps.empty() || !backdrop.isValid())
        return false;
    // The area is hidden only if it lies clear of every highlight's outer glow reach.
    for (const auto& r : highlightRects())
        if (r.expanded(tourGlowReach(scale).out).getSmallestIntegerContainer().intersects(area))
            return false;
    return true;
}

juce::RectangleList<int> HelpOverlay::whollyDimmed() const
{
    juce::RectangleList<int> area;
    if (!isVisible() || steps.empty() || !backdrop.isValid())
        return area;
    area.add(getLocalBounds().reduced(1)); // the stretched picture's outermost pixels are smoothed
    for (const auto& r : highlightRects())
        area.subtract(r.getSmallestIntegerContainer().expanded(1));
    return area;
}

// Button codes: 1 back, 2 next, 3 close, 0 none, checked in that order, so overlapping buttons go
// to the earlier one.
int HelpOverlay::buttonAt(juce::Point<int> position) const
{
    if (backButton.contains(position))
        return 1;
    if (nextButton.contains(position))
        return 2;
    if (closeButton.contains(position))
        return 3;
    return 0;
}

void HelpOverlay::repaintCard()
{
    repaint(card.expanded(4.0f).getSmallestIntegerContainer().getIntersection(getLocalBounds()));
}

void HelpOverlay::mouseMove(const juce::MouseEvent& e)
{
    const int under = buttonAt(e.getPosition());
    if (under != hover) {
        hover = under;
        repaintCard();
    }
    setMouseCursor(under != 0 ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
}

void HelpOverlay::mouseExit(const juce::MouseEvent&)
{
    if (hover != 0) {
        hover = 0;
        repaintCard();
    }
}

void HelpOverlay::mouseUp(const juce::MouseEvent& e)
{
    const auto position = e.getPosition();
    if (backButton.contains(position)) {
        moveStep(-1);
        return;
    }
    // A point inside both close and next counts as next.
    if (closeButton.contains(position) && !nextButton.contains(position) && onClose) {
        onClose();
        return;
    }
    // Anywhere else, the card and NEXT included, goes on; after the last card the tour ends.
    if (step + 1 < static_cast<int>(steps.size()))
        moveStep(+1);
    else if (onClose)
        onClose();
}

// Hiding stops the timer, so a hidden overlay neither animates nor queues pulses.
void HelpOverlay::visibilityChanged()
{
    if (!isVisible())
        stopTimer();
}

} // namespace zembrik2ui
