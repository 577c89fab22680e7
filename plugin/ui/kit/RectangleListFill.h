// Fills lists of rectangles into a picture of our own (RGB or ARGB), pixel for pixel as
// juce::Graphics::fillRectList fills them there through a context with no transform, for a
// fraction of the framework's work. The chord screen fills hundreds of lists of thin strips
// a frame; around each list the framework allocates and clears a coverage table with a row
// of numRectangles * 4 + 1 ints for every row the list spans, sorts each row in full and
// copies the clip. Here only the rows inside the clip are built, their crossings counted and
// laid in one flat array kept from call to call, and only a row whose crossings came out of
// order is sorted (by insertion: the strips come nearly in order). Each row is then summed
// up, narrowed to the clip and walked in one go.
#pragma once

#include "ui/kit/CoverageRow.h"

#include <juce_graphics/juce_graphics.h>

#include <climits>
#include <vector>

namespace zembrik2ui {

class RectangleListFill {
public:
    // Fills the rectangles (in pixels of the picture) in a colour, within clip (whole pixels
    // of the picture), as juce::Graphics::fillRectList fills them into that picture through a
    // context with no transform whose clip is that rectangle.
    void fill(const juce::Image::BitmapData& pixels, juce::Rectangle<int> clip,
              const juce::RectangleList<float>& rectangles, juce::Colour colour);

private:
    template <typename PixelType>
    void fillAs(const juce::Image::BitmapData& pixels, juce::Rectangle<int> clip,
                const juce::RectangleList<float>& rectangles, juce::Colour colour);

    // A rectangle on the 1/256 pixel grid, its top and bottom counted from the list's top row.
    struct Rounded {
        int left, right, top, bottom;
    };

    // A row of the table as its crossings are laid in: where the next one goes, where the
    // last rectangle laid in it ends, and whether one started left of that.
    struct Row {
        int next = 0;
        int lastRight = INT_MIN;
        bool outOfOrder = false;
    };

    std::vector<Rounded> rounded;
    std::vector<Row> rowsBuilt;
    std::vector<coverage::Crossing> crossings;
};

} // namespace zembrik2ui
