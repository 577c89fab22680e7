// Laying kept pictures only where a repaint reaches. The framework works through every line of
// a picture it lays, however little of it the repaint shows, so a repaint of a few rows under a
// large picture would cost what a whole paint costs.
#pragma once

#include <juce_graphics/juce_graphics.h>

namespace zembrik2ui {

// Lays the part of a picture, placed at a point, that lies within an area and the repainted
// region, at the opacity last set.
void drawPartShown(juce::Graphics& g, const juce::Image& image, juce::Point<int> at, juce::Rectangle<int> within);

// Lays a picture made at the paint's physical pixel scale over an area: at a pixel scale of 1
// only the part the repaint reaches, otherwise the whole picture, scaled into the area.
void drawPictureShown(juce::Graphics& g, const juce::Image& image, juce::Rectangle<int> area);

} // namespace zembrik2ui
