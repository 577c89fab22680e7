// The 3-D wave view: the last 44 cycles of the lowest sounding voice as a waterfall in
// perspective, the newest in front and lit, with the sound's name and the newest picture's
// note, frequency and level above them. The editor's timer makes the pictures
// (produceEngineFrame); the view keeps them and draws them. Message thread only.
#pragma once

#include "ui/panels/EngineFrame.h"
#include "ui/kit/ScreenGlass.h"
#include "ui/kit/ScreenStroke.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <deque>
#include <span>
#include <vector>

namespace zembrik2 {
class Zembrik2Processor;
}

namespace zembrik2ui {

// One picture of the waterfall as projected into the view: the two ends of its floor and the
// framePoints + 1 points of its wave, left to right.
struct ProjectedFrame {
    juce::Point<float> floorLeft, floorRight;
    std::span<const juce::Point<float>> wave;
};

// The parts of a picture's curtain that need not be drawn, because the next picture's curtain
// (the one in front) covers them wholly later: strips of a few units, each from a little
// below the next wave down to the picture's own floor (its row included), kept away from
// the next curtain's sides and floor. In the view's units; floorY is the picture's floor.
void coveredStrips(const ProjectedFrame& next, float floorY, std::vector<juce::Rectangle<int>>& strips);

class EngineView : public juce::Component {
public:
    explicit EngineView(zembrik2::Zembrik2Processor& processor);

    // 44 silent pictures and nothing shown.
    void reset();

    // Appends a picture, dropping the oldest beyond 44, and tells what of the view changed:
    // all of it when the pictures in view are not the ones drawn before (a held note makes
    // the same picture again and again, and a silent view stays silent), else the captions
    // when their text changed, else nothing.
    juce::Rectangle<int> appendFrame(EngineFrame frame);

    // Where the sound's name and the status line are drawn.
    juce::Rectangle<int> captionArea() const;

    void paint(juce::Graphics& g) override;
    void resized() override;

    // The waterfall's status line for the newest picture.
    juce::String statusText() const;

    zembrik2::Zembrik2Processor& processor;
    std::deque<EngineFrame> frames; // oldest first

    // Working buffers and state of the picture making.
    std::vector<float> captureBuffer, prefixSums, cycleSum;
    int halfCycleChoice = -1;

    // Shown with the newest picture.
    float lastFrequency = 0.0f; // Hz
    float levelDb = -100.0f;
    int lastNote = -1;
    int cyclesShown = 1;        // 2 when the sub octave is drawn
    bool silent = true;         // no picture has sound

private:
    // A world point (x across, y up, z into the screen) in view pixels.
    juce::Point<float> project(float x, float y, float z) const;
    void fitProjection();

    // Every picture projected before any is drawn: a curtain needs the next picture's shape.
    void projectFrames();
    ProjectedFrame frameShape(int index) const;
    std::vector<juce::Point<float>> projected; // framePoints + 1 a picture, oldest first
    std::vector<juce::Point<float>> floors;    // two a picture
    std::vector<juce::Rectangle<int>> strips;  // what a curtain leaves undrawn

    // The background drawn once into the window's pixels under the view, like the glass over
    // it by day: the gradient and the glass resampled for every picture took much of the
    // view's time.
    void refreshBackground(const PixelPlacement& placement, bool night);
    juce::Image background;
    PixelPlacement stillPixels; // the placement the background was drawn for
    bool stillNight = false;
    GlassLayer glass;
    Stroker stroker;
    size_t sameFrames = 0;      // how many of the newest pictures are one and the same
    juce::String shownCaptions; // the captions' text as last repainted

    bool projectionValid = false;
    float projectionScale = 1.0f;
    juce::Point<float> projectionOffset, projectionCentre;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(EngineView)
};

// Makes the view's next picture from the processor (the editor's timer calls it every other
// tick while the view shows): one cycle of the lowest sounding voice, modelled from the
// current sound when the built-in engine plays, else cut from the engine's recent output.
// Returns what of the view must be repainted (see appendFrame).
juce::Rectangle<int> produceEngineFrame(EngineView& view);

} // namespace zembrik2ui
