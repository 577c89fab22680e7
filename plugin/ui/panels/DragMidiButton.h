// The small drag source of the top bar: dragging it out of the window hands the current
// progression's MIDI file to another application (a track of the host); a plain click shows
// the file in the system's file browser.
#pragma once

#include "ui/kit/WarningBox.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace zembrik2ui {

class DragMidiButton : public juce::Component, public juce::SettableTooltipClient {
public:
    // Grid units the pointer must move from the press before a drag starts.
    static constexpr float dragThreshold = 4.0f;

    void paint(juce::Graphics& g) override;
    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;

    // Writes and returns the file to drag or show; an empty file when there is none or it could
    // not be written (the writer's caller reports that, through showWarning).
    std::function<juce::File()> getFile;
    // Tells the player that the file could not be written.
    WarningShower showWarning = showWarningBox;
    bool dragged = false;   // a drag was started in this press
    bool pressed = false;

    // The file to drag or show, or none when there is no progression or its file could not
    // be written: then nothing is dragged or shown.
    juce::File fileToOffer() const;
};

} // namespace zembrik2ui
