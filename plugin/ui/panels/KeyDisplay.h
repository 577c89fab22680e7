// The window that shows the current key, with a crown strip at its right edge. A click in
// the window opens the list of the twelve keys; a click on the crown, a vertical drag or
// the mouse wheel turns the key one step at a time.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace zembrik2ui {

class KeyDisplay : public juce::Component, public juce::SettableTooltipClient {
public:
    // The twelve keys as the list spells them; list item i + 1 is key i.
    static const juce::StringArray& keyNames();

    // The list of keys, the current one (exactly equal text) ticked.
    static juce::PopupMenu keyList(const juce::String& current);

    // Opens the key list; a chosen key arrives through onPick.
    void openKeys();

    void paint(juce::Graphics& g) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;

    std::function<juce::String()> keyName;   // the current key as shown
    std::function<void(int)> onTurn;         // +1 up, -1 down
    std::function<void(int)> onPick;         // key index 0..11 from the list
    float dragAcc = 0.0f;                    // drag distance not yet turned into steps
    float lastY = 0.0f;
    float wheelAcc = 0.0f;                   // wheel movement not yet turned into steps

private:
    void turn(int steps);
};

} // namespace zembrik2ui
