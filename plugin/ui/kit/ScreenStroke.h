// Strokes for the displays that stroke hundreds of paths a frame: the chord screen's trails
// and the wave view's waterfall. The same pixels as juce::Graphics::strokePath, for less
// work: the outline is built in storage kept from one stroke to the next and filled with
// the clip narrowed to it, and a path that misses the area being repainted is not stroked
// at all. While the paint draws into a picture of its own, the outlines are filled straight
// into its pixels.
#pragma once

#include "ui/kit/PathFill.h"

#include <juce_graphics/juce_graphics.h>

namespace zembrik2ui {

// A picture of our own that a paint draws into, for fills to go straight into its pixels: the
// transform of the context drawing into it (one that only scales and moves) and that
// context's clip, a rectangle of the picture's pixels.
struct FillTarget {
    const juce::Image::BitmapData* pixels = nullptr;
    juce::AffineTransform transform;
    juce::Rectangle<int> clip;
};

class Stroker {
public:
    void stroke(juce::Graphics& g, const juce::Path& path, const juce::PathStrokeType& type, juce::Colour colour);

    // A wide stroke in one colour with a narrower one over it in another, as two strokes
    // would lay them; the wide outline holds the narrow one, so one narrowing of the clip
    // serves both fills.
    void strokeUnder(juce::Graphics& g, const juce::Path& path, const juce::PathStrokeType& wide, juce::Colour wideColour,
                     const juce::PathStrokeType& narrow, juce::Colour narrowColour);

    // Fills a dot (a small ellipse) as juce::Graphics::fillEllipse does, with the clip narrowed
    // to it: the framework sizes a shape's coverage table to the whole clip, hundreds of empty
    // rows for a dot in a plot repainted whole.
    void fillDot(juce::Graphics& g, juce::Rectangle<float> dot, juce::Colour colour);

    // While set, the context draws into this picture, and the fills go straight into the
    // picture's pixels, as the framework's fills would lay them, without its work around each
    // fill.
    void fillInto(const FillTarget* picture) { target = picture; }

private:
    bool reaches(juce::Graphics& g, const juce::Path& path, const juce::PathStrokeType& type) const;
    void fillWithin(juce::Graphics& g, juce::Rectangle<int> around, const juce::Path& shape, juce::Colour colour);

    juce::Path outline;
    juce::Path ellipse;
    const FillTarget* target = nullptr;
    PathFill pathFill;
};

// The path with every point dropped that lies on one horizontal line with the points
// before and after it, between them: the shape stays the same, point for point, and a held
// note's trail is stroked as one straight line.
void joinHorizontalRuns(const juce::Path& path, juce::Path& joined);

} // namespace zembrik2ui
