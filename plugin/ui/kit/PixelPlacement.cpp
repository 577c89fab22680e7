#include "ui/kit/PixelPlacement.h"

#include <cmath>

namespace zembrik2ui {
namespace {

// Positions within this of a whole pixel count as on it: the transforms' float arithmetic
// lands a hair either side.
constexpr float onPixel = 1.0f / 512.0f;

float fractionOf(float v)
{
    const float whole = std::floor(v + onPixel);
    return std::max(0.0f, v - whole);
}

} // namespace

PixelPlacement placementOf(const juce::Component& component, juce::Graphics& g)
{
    // From the component's units to its window's, as the framework puts the transforms of the
    // component and its parents together when the window paints.
    const auto* window = component.getTopLevelComponent();
    juce::AffineTransform toWindow;
    for (const auto* c = &component; c != window; c = c->getParentComponent())
        toWindow = toWindow.followedBy(juce::AffineTransform::translation(c->getPosition().toFloat()))
                       .followedBy(c->getTransform());
    // The context's scale over the components' is the window's own (a paint of the component
    // alone, not through its window, has only the context's).
    const float contextScale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const float ownScale = std::sqrt(std::abs(toWindow.getDeterminant()));
    if (std::abs(contextScale - ownScale) > 1.0e-5f * contextScale)
        toWindow = toWindow.scaled(contextScale / ownScale);

    PixelPlacement p;
    p.scale = toWindow.mat00;
    p.offset = {fractionOf(toWindow.getTranslationX()), fractionOf(toWindow.getTranslationY())};
    const auto extent =
        juce::Point<float>(float(component.getWidth()), float(component.getHeight())) * p.scale + p.offset;
    p.size = {std::max(1, int(std::ceil(extent.x - onPixel))), std::max(1, int(std::ceil(extent.y - onPixel)))};
    return p;
}

juce::Rectangle<int> picturePixelsShown(juce::Graphics& g, const PixelPlacement& placement)
{
    return g.getClipBounds().transformedBy(placement.toPicture()).getIntersection(placement.size);
}

} // namespace zembrik2ui
