// The chord screen's ribbon edges: thin lines whose x grows from point to point, stroked with
// mitred joins and butt ends as juce::PathStrokeType(width) strokes them, for a fraction of
// the framework's work. Their shape changes every frame, so nothing of a stroke can be kept.
//
// Such a stroke's outline is bounded by two polylines, one above and one below (the offset
// lines through the mitre corners, with the slanted butt ends), so the edge is filled as thin
// upright strips, each from the outline's top to its bottom at the strip's middle, in one
// rectangle-list fill. The framework then gives each pixel the share of the strips it holds,
// which differs from its share of the outline only where a strip's top or bottom crosses a row
// inside the strip: the steeper the edge, the narrower the strips. The framework's stroke builds
// the outline as a path, flattens it and walks each of its sides row by row, which costs about a
// quarter more for these short wavy lines (most of what is left is the fill itself). Edges
// steeper than `steepest` (rows per column), where the framework's own fill takes a side's
// position once a row and strips would differ from it more, and lines that turn back are left
// to the framework's stroke.
#pragma once

#include "ui/kit/RectangleListFill.h"
#include "ui/kit/ScreenStroke.h"
#include "ui/screen/Polyline.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace zembrik2ui {

class EdgeStroker {
public:
    static constexpr float steepest = 0.5f;

    // Strokes the line in a colour through the context, or, while `fillInto` names a picture
    // the context draws into, lays the strips straight into that picture's pixels: the same
    // pixels without the framework's work per fill.
    void stroke(juce::Graphics& g, const Polyline& line, float width, juce::Colour colour);
    void fillInto(const FillTarget* picture)
    {
        target = picture;
        framework.fillInto(picture); // the steep edges' strokes go there too
    }

private:
    void addStrips(const std::vector<juce::Point<float>>& points, size_t first, size_t end, float halfWidth,
                   float pixel);

    std::vector<juce::Point<float>> top, bottom;  // one piece's outline, above and below
    juce::RectangleList<float> strips;
    const FillTarget* target = nullptr;
    RectangleListFill rectangleFill;
    Stroker framework;
};

} // namespace zembrik2ui
