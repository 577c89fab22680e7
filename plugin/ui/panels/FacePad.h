// One of the seven chord pads: the chord's degree over its name. It lights while pressed
// or while its chord is the one playing, and reports a click through onPress.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace zembrik2ui {

class FacePad : public juce::Component {
public:
    FacePad();

    // The text colour of the playing pad's texts.
    static juce::Colour activeTextColour();

    void paint(juce::Graphics& g) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;

    std::function<void()> onPress;   // a press released inside the pad
    juce::String label;              // big text, the degree
    juce::String chord;              // small text, the chord's name
    bool active = false;             // this pad's chord is playing
    bool pressed = false;
};

} // namespace zembrik2ui
