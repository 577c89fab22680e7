// A drop shadow that is blurred once and kept: the tour card's shadows are wide, and blurring
// them again for every repaint that touches the card (a live face under the tour repaints
// many times a second) kept the message thread busy.
#pragma once

#include <juce_graphics/juce_graphics.h>

namespace zembrik2ui {

class KeptShadow {
public:
    // Draws the shadow of a path as juce::DropShadow::drawForPath draws it when nothing is
    // clipped; the blur runs again only for another path or another shadow.
    void draw(juce::Graphics& g, const juce::Path& path, const juce::DropShadow& shadow);

    // Where the last shadow drawn lies, in the coordinates it was drawn in.
    juce::Rectangle<int> area() const { return at; }

private:
    juce::Path shape;
    juce::DropShadow kind;
    juce::Image mask; // the blurred coverage, one byte a pixel
    juce::Rectangle<int> at;
};

// The framework's drop-shadow blur: each line, then each column, 2 x radius times through a
// three-tap mean that rounds to nearest, the end taps averaging two values with the third
// taken as 0.
void blurShadowMask(juce::Image& mask, int radius);

} // namespace zembrik2ui
