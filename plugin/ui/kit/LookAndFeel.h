// The editor's look: JUCE's own, with rotary sliders drawn as a thin arc around a dark body.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace zembrik2ui {

class LookAndFeel : public juce::LookAndFeel_V4 {
public:
    void drawRotarySlider(juce::Graphics& g, int x, int y, int width, int height, float position,
                          float startAngle, float endAngle, juce::Slider& slider) override;
};

} // namespace zembrik2ui
