// Lines through points, in pieces: a ribbon edge of the chord screen's trails as the plot
// builds it, kept as plain points so that its stroke reads them without walking a path.
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace zembrik2ui {

struct Polyline {
    std::vector<juce::Point<float>> points; // every piece's points, one after the other
    std::vector<size_t> pieceStarts;        // where each piece begins in points

    void clear()
    {
        points.clear();
        pieceStarts.clear();
    }
    void startNewPiece(juce::Point<float> p)
    {
        pieceStarts.push_back(points.size());
        points.push_back(p);
    }
    void lineTo(juce::Point<float> p)
    {
        jassert(!pieceStarts.empty());
        points.push_back(p);
    }
    bool isEmpty() const { return points.empty(); }

    juce::Rectangle<float> getBounds() const;
    juce::Path toPath() const;
};

} // namespace zembrik2ui
