// The glass over the displays (the chord screen and the wave view in its place): the face's
// glass image drawn once into the window's pixels under the display, then laid only over the
// parts of the display where it is not clear. More than half of it is clear, and blending
// those pixels changed nothing yet cost a third of a display's frame.
#pragma once

#include "ui/kit/PixelPlacement.h"

#include <juce_graphics/juce_graphics.h>

#include <utility>
#include <vector>

namespace zembrik2ui {

class GlassLayer {
public:
    // Lays the glass at an opacity over a component that covers area on the design grid and
    // lies so on the window's pixels, drawing it again when either changed.
    void draw(juce::Graphics& g, const PixelPlacement& placement, juce::Rectangle<float> area, float opacity);

    bool isValid() const { return image.isValid(); }

private:
    juce::Image image;
    PixelPlacement drawnAt;
    juce::Rectangle<float> drawnFor;
    // The parts of the image that are not clear, each with a clear margin, as pictures of
    // their own: laid one by one on the window's pixels, they blend exactly what the whole
    // image blends.
    std::vector<std::pair<juce::Point<int>, juce::Image>> pieces;
};

// The cells of a cell x cell grid over the image that lie within margin pixels of a pixel
// whose alpha is not 0, in image pixels.
juce::RectangleList<int> visibleCells(const juce::Image& image, int cell, int margin);

} // namespace zembrik2ui
