// How many pixels two pictures of the same size differ in, inside an area or over the whole.
#pragma once

#include <juce_graphics/juce_graphics.h>

inline int differingPixels(const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            count += a.getPixelAt(x, y) != b.getPixelAt(x, y);
    return count;
}

inline int differingPixels(const juce::Image& a, const juce::Image& b)
{
    return differingPixels(a, b, a.getBounds());
}
