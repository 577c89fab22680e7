// Laying kept pictures only where a repaint reaches. The framework works through every line of
// a picture it lays, however little of it the repaint shows, so a repaint of a few rows under a
// large picture would cost what a whole paint costs.
#pragma once

#include "ui/kit/PixelPlacement.h"

#include <juce_graphics/juce_graphics.h>

namespace zembrik2ui {

// Lays the part of a picture, placed at a point, that lies within an area and the repainted
// region, at the opacity last set.
void drawPartShown(juce::Graphics& g, const juce::Image& image, juce::Point<int> at, juce::Rectangle<int> within);

// Lays a picture made for a component's placement on the window's pixels (or a piece of one,
// lying at `at` in it), only within an area of the placement's picture and where the repaint
// reaches, as a plain copy of its pixels, at the opacity last set.
void drawPictureShown(juce::Graphics& g, const PixelPlacement& placement, const juce::Image& image,
                      juce::Point<int> at, juce::Rectangle<int> within);

} // namespace zembrik2ui
