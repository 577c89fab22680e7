// The 3-D wave view: the last 44 cycles of the lowest sounding voice as a waterfall in
// perspective, the newest in front and lit, with the sound's name and the newest picture's
// note, frequency and level above them. The editor's timer makes the pictures
// (produceEngineFrame); the view keeps them and draws them. Message thread only.
#pragma once

#include "EngineFrame.h"
#include "ui/ScreenGlass.h"
#include "ui/ScreenStroke.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <deque>
#include <vector>

namespace zembrik2 {
class Zembrik2Processor;
}

namespace zembrik2ui {

class EngineView : public juce::Component {
public:
    explicit EngineView(zembrik2::Zembrik2Processor& processor);

    // 44 silent pictures and nothing shown.
    void reset();

    // Appends a picture, dropping the oldest beyond 44. True when the view must be repainted:
    // something sounds, or it has just fallen silent.
    bool appendFrame(EngineFrame frame);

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

    // The background (which also fills the curtains) drawn once at the physical resolution
    // of the paint, like the glass over it by day: a gradient for every curtain and the
    // glass resampled for every picture took most of the view's time.
    void refreshBackground(juce::Graphics& g, bool night);
    juce::Image background;
    GlassLayer glass;
    juce::Rectangle<int> stillPixels; // size the background was drawn for; empty before the first
    bool stillNight = false;
    Stroker stroker;

    bool projectionValid = false;
    float projectionScale = 1.0f;
    juce::Point<float> projectionOffset, projectionCentre;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(EngineView)
};

// Makes the view's next picture from the processor (the editor's timer calls it every other
// tick while the view shows): one cycle of the lowest sounding voice, modelled from the
// current sound when the built-in engine plays, else cut from the engine's recent output.
// True when the view must be repainted (see appendFrame).
bool produceEngineFrame(EngineView& view);

} // namespace zembrik2ui
