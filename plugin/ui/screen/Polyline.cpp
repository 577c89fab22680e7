/*
 * Keeps the points of all pieces in one list and turns it into a path, starting a new subpath at
 * each recorded piece start.
 */
#include "ui/screen/Polyline.h"

namespace zembrik2ui {

juce::Rectangle<float> Polyline::getBounds() const
{
    return juce::Rectangle<float>::findAreaContainingPoints(points.data(), static_cast<int>(points.size()));
}

juce::Path Polyline::toPath() const
{
    juce::Path path;
    size_t piece = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        if (piece < pieceStarts.size() && pieceStarts[piece] == i) {
            path.startNewSubPath(points[i]);
            ++piece;
        } else {
            path.lineTo(points[i]);
        }
    }
    return path;
}

} // namespace zembrik2ui
