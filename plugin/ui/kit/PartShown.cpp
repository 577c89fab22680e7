#include "ui/kit/PartShown.h"

namespace zembrik2ui {

void drawPartShown(juce::Graphics& g, const juce::Image& image, juce::Point<int> at, juce::Rectangle<int> within)
{
    const auto area = within.getIntersection(g.getClipBounds()).getIntersection(image.getBounds() + at);
    if (!area.isEmpty() && g.clipRegionIntersects(area))
        g.drawImageAt(image.getClippedImage(area - at), area.getX(), area.getY());
}

void drawPictureShown(juce::Graphics& g, const juce::Image& image, juce::Rectangle<int> area)
{
    if (g.getInternalContext().getPhysicalPixelScaleFactor() != 1.0f) { // the picture's pixels are not the paint's
        g.drawImage(image, area.toFloat());
        return;
    }
    drawPartShown(g, image, area.getPosition(), area);
}

} // namespace zembrik2ui
