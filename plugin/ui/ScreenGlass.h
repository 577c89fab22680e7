// The glass over the displays (the chord screen and the wave view in its place): the face's
// glass image drawn once at the physical resolution of the paint, then laid only over the
// parts of the display where it is not clear. More than half of it is clear, and blending
// those pixels changed nothing yet cost a third of a display's frame.
#pragma once

#include <juce_graphics/juce_graphics.h>

namespace zembrik2ui {

class GlassLayer {
public:
    // Lays the glass at an opacity over a component that covers area on the design grid,
    // drawing it again when the paint's pixel scale or the area changed.
    void draw(juce::Graphics& g, juce::Rectangle<float> area, float opacity);

    bool isValid() const { return image.isValid(); }

private:
    juce::Image image;
    float scale = 0.0f;
    juce::Rectangle<float> drawnFor;
    juce::RectangleList<int> unclear; // in the component's units, with a clear margin around all that shows
};

// The cells of a cell x cell grid over the image that lie within margin pixels of a pixel
// whose alpha is not 0, in image pixels.
juce::RectangleList<int> visibleCells(const juce::Image& image, int cell, int margin);

} // namespace zembrik2ui
