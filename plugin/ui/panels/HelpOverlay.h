// The guided tour: a full-window overlay over the editor that dims a blurred picture of the
// face, cuts glowing holes where the current card points, and shows the card with BACK,
// NEXT and SKIP. The editor fills the cards, opens and closes the tour and lays the overlay
// out over its whole area, in unscaled editor pixels.
#pragma once

#include "ui/panels/HelpOverlayGlow.h"
#include "ui/panels/HelpOverlayShadow.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>
#include <vector>

namespace zembrik2ui {

// One card of the tour.
struct TourStep {
    juce::String title;
    juce::String text;
    std::vector<juce::Rectangle<int>> anchors; // the places it points at, in editor pixels; may be empty
};

class HelpOverlay : public juce::Component, public juce::Timer {
public:
    HelpOverlay() = default;

    // Moves to another card (clamped to the list), animating the card in and the highlights
    // over; nothing happens at either end.
    void moveStep(int delta);

    // The highlights as they stand at this moment of the transition.
    std::vector<juce::Rectangle<float>> highlightRects() const;

    // Whether the open tour's dim layer lies over all of an area (editor pixels), away from
    // every highlight and its glow: nothing painted there shows until the tour moves on.
    bool hides(juce::Rectangle<int> area) const;

    // Where the open tour's dim layer covers the face wholly (editor pixels): everywhere but
    // the highlights (their smoothed edges included); empty while it lets the face through.
    // What the face paints there under a repaint of the glow is never seen.
    juce::RectangleList<int> whollyDimmed() const;

    void paint(juce::Graphics& g) override;
    void mouseMove(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void visibilityChanged() override;
    void timerCallback() override;

    // Repaints the glow for the pulse the clock last read, if it has not been shown yet. The
    // editor calls this from its own tick, 60 times a second: a pulse then lands in the frame
    // that tick repaints anyway (the live face in the hole) instead of costing one of its own.
    void showPulse();

    // Set by the editor.
    std::vector<TourStep> steps;
    int step = 0;
    float scale = 1.0f; // editor width / design width
    std::function<void()> onClose; // SKIP and the click after the last card
    juce::Image backdrop;          // blurred picture of the face, drawn stretched over the overlay

    // Animation: both clocks run from startTime (milliseconds, hi-res counter).
    std::vector<juce::Rectangle<float>> fromRects; // where the running highlight move starts
    float cardProgress = 1.0f;
    float transitionProgress = 1.0f;
    double startTime = 0.0;
    // The glow's clock (seconds), read at each tick and shown by showPulse: every paint until
    // the next pulse is shown draws the glow at this moment, so a pulse repaints exactly the
    // strokes that changed.
    double pulseSeconds = 0.0;

    // Written by paint, read by the mouse handling.
    juce::Rectangle<float> card; // resting place, without the slide-in
    juce::Rectangle<int> backButton, nextButton, closeButton; // empty when not shown
    int hover = 0; // 0 none, 1 back, 2 next, 3 close

private:
    // The backdrop stretched to the overlay's size, made again when either changes: the live
    // face under the overlay keeps repainting, and resampling the backdrop for each of those
    // repaints kept the message thread busy for seconds on a loaded machine.
    const juce::Image& stretchedBackdrop();

    // The card text laid out for a width, kept while the text, width, scale and theme stay.
    const juce::TextLayout& laidOutCardText(const juce::String& text, float width);

    const TourStep* currentStep() const;
    int buttonAt(juce::Point<int> position) const;
    void repaintCard();

    std::optional<double> pulseToShow; // read by the clock, not yet repainted

    juce::Image stretched;
    juce::Image stretchedFrom; // the backdrop it was made from (shares its pixels)

    // The dim layer for the holes of the moment, made again when they, the backdrop, the
    // size or the theme change: transparent in the holes, the darkened backdrop around them.
    // The glow's repaints then lay one picture instead of clipping to the holes' outline
    // and filling twice, 30 times a second.
    const juce::Image& dimLayer(const std::vector<juce::Rectangle<float>>& holes);

    struct KeptDim {
        juce::Image image;
        std::vector<juce::Rectangle<float>> holes;
        juce::Image from; // the stretched backdrop it was made from
        float scale = 0.0f;
        bool night = false;
    };
    KeptDim dim;

    TourGlow glow; // its outlines, kept from one pulse to the next

    struct LaidOutText {
        juce::String text;
        float width = 0.0f, scale = 0.0f;
        bool night = false;
        juce::TextLayout layout;
    };
    LaidOutText cardText;

    // The settled card (its shadows included) drawn once, as its fade draws it at full
    // opacity: the glow's repaints along a highlight's lower edge reach into the card's
    // shadow, and drew the whole card again with every pulse.
    struct KeptCard {
        juce::Image image;
        juce::Rectangle<int> at; // where it lies on the overlay
        juce::Rectangle<float> card;
        juce::String title, text;
        int step = -1, count = 0, hover = 0;
        float scale = 0.0f;
        bool night = false;
        juce::Rectangle<float> back, next, close; // the buttons, as painted
    };
    KeptCard keptCard;
    KeptShadow shadow, contactShadow; // the card's

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(HelpOverlay)
};

} // namespace zembrik2ui
