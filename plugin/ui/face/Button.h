// A push button of the face: lit (its piece of a face image) while on or pressed, with
// callbacks for the click, the lit state and extra drawing.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace zembrik2ui::face {

class Button : public juce::Component, public juce::SettableTooltipClient {
public:
    Button();

    // Whether the button shows lit now: on, or pressed when it shows presses.
    bool isLit() const;

    void paint(juce::Graphics& g) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;

    std::function<void()> onClick;
    std::function<bool()> isOn;                          // empty: never on
    std::function<void(juce::Graphics&, bool)> drawFace; // extra drawing, given the lit state
    int faceKind = 1;                                    // face image drawn when lit
    juce::Rectangle<float> faceArea;                     // grid rectangle; empty: the bounds
    bool showPressed = true;
    bool pressed = false;                                // button down and pointer on it
};

} // namespace zembrik2ui::face
