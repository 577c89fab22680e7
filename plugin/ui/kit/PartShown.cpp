#include "ui/kit/PartShown.h"

namespace zembrik2ui {

void drawPartShown(juce::Graphics& g, const juce::Image& image, juce::Point<int> at, juce::Rectangle<int> within)
{
    const auto area = within.getIntersection(g.getClipBounds()).getIntersection(image.getBounds() + at);
    if (!area.isEmpty() && g.clipRegionIntersects(area))
        g.drawImageAt(image.getClippedImage(area - at), area.getX(), area.getY());
}

void drawPictureShown(juce::Graphics& g, const PixelPlacement& placement, const juce::Image& image,
                      juce::Point<int> at, juce::Rectangle<int> within)
{
    if (placement.toPicture().isIdentity()) { // the component's units are the pixels
        drawPartShown(g, image, at, within);
        return;
    }
    const auto part =
        within.getIntersection(picturePixelsShown(g, placement)).getIntersection(image.getBounds() + at);
    if (part.isEmpty() || !g.clipRegionIntersects(part.transformedBy(placement.fromPicture())))
        return;
    // Undoing the component's transform puts the picture's pixels on the window's; low quality,
    // so that a translation a hair off a whole pixel is rounded to it, not resampled.
    juce::Graphics::ScopedSaveState state(g);
    g.setImageResamplingQuality(juce::Graphics::lowResamplingQuality);
    g.drawImageTransformed(image.getClippedImage(part - at),
                           juce::AffineTransform::translation(part.getPosition().toFloat())
                               .followedBy(placement.fromPicture()));
}

} // namespace zembrik2ui
