// The tour's pulsing glow: each hole's rounded edge stroked three times in the accent colour,
// widest first. From one pulse to the next only the strokes' alphas change: their outlines
// are kept while the holes, the scale and the widths stay.
#pragma once

#include "ui/panels/HelpOverlayLayout.h"

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <vector>

namespace zembrik2ui {

class TourGlow {
public:
    // Strokes the highlights' rounded edges (corner tourHoleCorner) with the given strokes,
    // widths in design units times the scale, mitred with butt ends, pixel for pixel as
    // juce::Graphics::strokePath strokes them, where the repaint reaches the glow's bands.
    void paint(juce::Graphics& g, const std::vector<juce::Rectangle<float>>& highlights, float scale,
               const std::array<GlowStroke, 3>& strokes, juce::Colour accent);

private:
    using Outlines = std::array<juce::Path, 3>; // one highlight's, in the strokes' order
    const std::vector<Outlines>& outlinesFor(const std::vector<juce::Rectangle<float>>& highlights, float scale,
                                             const std::array<GlowStroke, 3>& strokes, float pixelScale);

    std::vector<juce::Rectangle<float>> highlightsKept;
    std::array<float, 3> widthsKept {};
    float scaleKept = 0.0f, pixelScaleKept = 0.0f;
    std::vector<Outlines> outlines;
};

} // namespace zembrik2ui
