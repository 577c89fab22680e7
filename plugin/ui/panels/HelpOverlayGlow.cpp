#include "ui/panels/HelpOverlayGlow.h"

#include <algorithm>
#include <cmath>

namespace zembrik2ui {
namespace {

// The columns of an area's whole pixels, from the first to the last one the repaint reaches.
juce::Range<int> shownColumns(const juce::Graphics& g, juce::Rectangle<float> area)
{
    const auto pixels = area.getSmallestIntegerContainer();
    const auto column = [&](int x) { return g.clipRegionIntersects(pixels.withX(x).withWidth(1)); };
    int first = pixels.getX(), end = pixels.getRight();
    while (first < end && !column(first))
        ++first;
    while (end > first && !column(end - 1))
        --end;
    return {first, end};
}

} // namespace

const std::vector<TourGlow::Outlines>& TourGlow::outlinesFor(const std::vector<juce::Rectangle<float>>& highlights,
                                                             float scale, const std::array<GlowStroke, 3>& strokes,
                                                             float pixelScale)
{
    const std::array<float, 3> widths {strokes[0].width, strokes[1].width, strokes[2].width};
    if (highlights == highlightsKept && widths == widthsKept && scale == scaleKept && pixelScale == pixelScaleKept)
        return outlines;
    highlightsKept = highlights;
    widthsKept = widths;
    scaleKept = scale;
    pixelScaleKept = pixelScale;
    outlines.clear();
    for (const auto& r : highlights) {
        juce::Path edge;
        edge.addRoundedRectangle(r, tourHoleCorner * scale);
        auto& own = outlines.emplace_back();
        for (size_t k = 0; k < widths.size(); ++k) // at the paint's pixel scale, as strokePath makes it
            juce::PathStrokeType(widths[k] * scale, juce::PathStrokeType::mitered, juce::PathStrokeType::butt)
                .createStrokedPath(own[k], edge, {}, pixelScale);
    }
    return outlines;
}

void TourGlow::paint(juce::Graphics& g, const std::vector<juce::Rectangle<float>>& highlights, float scale,
                     const std::array<GlowStroke, 3>& strokes, juce::Colour accent)
{
    const float pixelScale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const auto& kept = outlinesFor(highlights, scale, strokes, pixelScale);
    for (size_t i = 0; i < highlights.size(); ++i) {
        const auto& r = highlights[i];
        // The glow lies in bands along the edges; a repaint of the middle leaves it alone.
        juce::RectangleList<int> bands;
        for (const auto& band : glowBands(r, tourGlowReach(scale)))
            bands.add(band.getSmallestIntegerContainer());
        if (std::none_of(bands.begin(), bands.end(), [&g](juce::Rectangle<int> band) { return g.clipRegionIntersects(band); }))
            continue;
        // Narrowed to the bands, the repainted rows of the live face inside the hole are no
        // longer part of the clip each stroke's outline is cut against.
        juce::Graphics::ScopedSaveState state(g);
        g.reduceClipRegion(bands);

        // Between the corners, a row away from where they join, each side of a stroke is an
        // upright strip whose edges lie where the outline's do: filled as rectangles, those
        // rows give the same pixels for a fraction of the work of a path (its rows and the
        // gap between the two sides). Above and below, the outline is filled as a path.
        const float corner = tourHoleCorner * scale;
        const auto box = bands.getBounds();
        const int sidesTop = static_cast<int>(std::ceil(r.getY() + corner)) + 1;
        const int sidesBottom = std::max(sidesTop, static_cast<int>(std::floor(r.getBottom() - corner)) - 1);
        // At another pixel scale the outline's edges are not the paint's; a side of one row
        // would be a single rectangle (see below).
        const bool straightSides = pixelScale == 1.0f && sidesBottom - sidesTop >= 2;
        const auto pathRows = straightSides
                                  ? std::array<juce::Rectangle<int>, 2> {box.withBottom(sidesTop), box.withTop(sidesBottom)}
                                  : std::array<juce::Rectangle<int>, 2> {box, {}};
        for (size_t k = 0; k < strokes.size(); ++k) {
            g.setColour(accent.withAlpha(strokes[k].alpha));
            for (const auto& rows : pathRows)
                if (!rows.isEmpty() && g.clipRegionIntersects(rows)) {
                    juce::Graphics::ScopedSaveState part(g);
                    g.reduceClipRegion(rows);
                    g.fillPath(kept[i][k]);
                }
            if (!straightSides)
                continue;
            const float half = strokes[k].width * scale * 0.5f; // as the stroke offsets its edges
            const int middle = (sidesTop + sidesBottom) / 2;
            for (const float x : {r.getX(), r.getRight()}) {
                // Narrowed to the columns the repaint reaches (a narrow stroke's pulse repaints
                // less than a wide stroke's width), at whole pixels: where the cut lies inside
                // the strip, the pixels beside it are wholly covered either way.
                const auto columns = shownColumns(g, juce::Rectangle<float>::leftTopRightBottom(
                                                         x - half, static_cast<float>(sidesTop), x + half,
                                                         static_cast<float>(sidesBottom)));
                if (columns.isEmpty())
                    continue;
                const float left = std::max(x - half, static_cast<float>(columns.getStart()));
                const float right = std::min(x + half, static_cast<float>(columns.getEnd()));
                const auto strip = [&](int top, int bottom) {
                    return juce::Rectangle<float>::leftTopRightBottom(left, static_cast<float>(top), right,
                                                                      static_cast<float>(bottom));
                };
                // In two pieces: the framework lays a list of one rectangle as a rectangle, whose
                // edges it smooths its own way, not as a path's.
                juce::RectangleList<float> pieces;
                pieces.addWithoutMerging(strip(sidesTop, middle));
                pieces.addWithoutMerging(strip(middle, sidesBottom));
                g.fillRectList(pieces);
            }
        }
    }
}

} // namespace zembrik2ui
