/*
 * Draws the display glass once into a cleared picture in the window's pixels under the display,
 * splits it into the grid cells that are not clear, and keeps each cell as its own picture. Later
 * paints blend only those pieces, at the requested opacity. The picture is rebuilt only when the
 * placement or the design area changes.
 */
#include "ui/kit/ScreenGlass.h"

#include "ui/kit/FaceImages.h"
#include "ui/kit/FaceLayout.h"
#include "ui/kit/PartShown.h"

#include <vector>

namespace zembrik2ui {
namespace {

constexpr int cellPixels = 8;
constexpr int clearMargin = 3;

} // namespace

juce::RectangleList<int> visibleCells(const juce::Image& image, int cell, int margin)
{
    const juce::Image::BitmapData pixels(image, juce::Image::BitmapData::readOnly);
    // Counts round up: a width of 20 with cells of 8 gives (20 + 7) / 8 = 3 columns, the last
    // reaching past the image.
    const int columns = (pixels.width + cell - 1) / cell;
    const int rows = (pixels.height + cell - 1) / cell;
    std::vector<bool> shows(static_cast<size_t>(columns * rows), false);
    for (int y = 0; y < pixels.height; ++y)
        for (int x = 0; x < pixels.width; ++x) {
            if (pixels.getPixelColour(x, y).getAlpha() == 0)
                continue;
            // Every cell within the margin of this pixel shows.
            for (int cy = std::max(0, (y - margin) / cell); cy <= std::min(rows - 1, (y + margin) / cell); ++cy)
                for (int cx = std::max(0, (x - margin) / cell); cx <= std::min(columns - 1, (x + margin) / cell); ++cx)
                    shows[static_cast<size_t>(cy * columns + cx)] = true;
        }

    juce::RectangleList<int> cells;
    for (int cy = 0; cy < rows; ++cy)
        for (int cx = 0; cx < columns; ++cx)
            if (shows[static_cast<size_t>(cy * columns + cx)])
                cells.add({cx * cell, cy * cell, cell, cell});
    // Merging neighbouring cells leaves fewer, larger pieces to cut and lay.
    cells.consolidate();
    return cells;
}

void GlassLayer::draw(juce::Graphics& g, const PixelPlacement& placement, juce::Rectangle<float> area, float opacity)
{
    if (placement != drawnAt || area != drawnFor || !image.isValid()) {
        drawnAt = placement;
        drawnFor = area;
        // Cleared, so pixels the face leaves unpainted keep alpha 0 and their cells drop out.
        image = juce::Image(juce::Image::ARGB, placement.size.getWidth(), placement.size.getHeight(), true);
        {
            juce::Graphics glass(image);
            glass.addTransform(placement.toPicture());
            drawFaceImage(glass, layout::glassKind, false, area, area.getPosition(), 1.0f);
        }
        pieces.clear();
        // Edge cells can reach past the image, so each is cut to its bounds.
        for (const auto& c : visibleCells(image, cellPixels, clearMargin))
            if (const auto part = c.getIntersection(image.getBounds()); !part.isEmpty())
                pieces.emplace_back(part.getPosition(), image.getClippedImage(part));
    }

    juce::Graphics::ScopedSaveState state(g);
    g.setOpacity(opacity);
    // The pieces do not overlap, so each pixel is blended once at the opacity.
    for (const auto& [at, piece] : pieces) // a piece the repaint misses costs nothing
        drawPictureShown(g, placement, piece, at, piece.getBounds() + at);
}

} // namespace zembrik2ui
