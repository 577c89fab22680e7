// A small text button: the rack's "+" (dark style) and the glide help's buttons (ink style).
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace zembrik2ui {

class SmallButton : public juce::Component, public juce::SettableTooltipClient {
public:
    std::function<void()> onClick;
    juce::String text;
    bool inkStyle = false; // dark text on the light help panel instead of light on dark

    void paint(juce::Graphics& g) override;
    void mouseUp(const juce::MouseEvent& e) override;
    // Hover changes the fill.
    void mouseEnter(const juce::MouseEvent&) override { repaint(); }
    void mouseExit(const juce::MouseEvent&) override { repaint(); }
};

} // namespace zembrik2ui
