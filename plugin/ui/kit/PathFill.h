// Fills paths into a picture of our own, pixel for pixel as juce::Graphics::fillPath fills
// them there through a context whose clip is a rectangle and whose transform only scales and
// moves. The chord screen's trails are hundreds of short strokes a frame; around each fill the
// framework allocates and clears a table as tall as the clip, copies the clip and sorts each
// row in full. Here the path is flattened and its crossings laid row by row just as the
// framework lays them, in storage kept from fill to fill.
#pragma once

#include "ui/kit/CoverageRow.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace zembrik2ui {

class PathFill {
public:
    // Fills the path, which the transform takes into pixels of the picture, in a colour, within
    // clip (whole pixels of the picture); the picture is RGB or ARGB.
    void fill(const juce::Image::BitmapData& pixels, juce::Rectangle<int> clip, const juce::Path& path,
              const juce::AffineTransform& transform, juce::Colour colour);

private:
    template <typename PixelType>
    void lay(const juce::Image::BitmapData& pixels, juce::Rectangle<int> clip, bool nonZero, juce::Colour colour);

    struct Point {
        int row;
        coverage::Crossing crossing;
    };
    std::vector<Point> points;
    std::vector<int> rowStarts;
    std::vector<coverage::Crossing> crossings;
};

} // namespace zembrik2ui
