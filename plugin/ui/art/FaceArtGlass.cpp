// The glass over the screen: the bezel's inner shadow, a soft reflection at the upper left
// and a thin rim that brightens towards the bottom lip. Transparent outside the screen.
#include "ui/art/FaceArt.h"

#include <cmath>

namespace zembrik2ui::art {

namespace {

// Reflection strength at (u, v), both 0..1 across the screen: white up to alpha 0.10 where
// 0.62 - 0.55u - 0.9v > 0, fading over a soft, slightly curved edge.
float reflectionAlpha(float u, float v)
{
    const float edge = 0.62f - 0.55f * u - 0.9f * v - 0.08f * (u - 0.5f) * (u - 0.5f);
    const float soft = juce::jlimit(0.0f, 1.0f, edge / 0.12f);
    return 0.10f * soft * soft * (3.0f - 2.0f * soft) * (1.0f - 0.35f * v);
}

juce::Image reflection(int width, int height)
{
    juce::Image image(juce::Image::ARGB, width, height, true);
    juce::Image::BitmapData data(image, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < height; ++y) {
        const float v = ((float) y + 0.5f) / (float) height;
        for (int x = 0; x < width; ++x) {
            const float a = reflectionAlpha(((float) x + 0.5f) / (float) width, v);
            if (a > 0.0f)
                data.setPixelColour(x, y, juce::Colours::white.withAlpha(a));
        }
    }
    return image;
}

} // namespace

juce::Image renderGlass()
{
    const auto area = layout::screen;
    const float s = layout::imageScale;
    const int width = juce::roundToInt(area.getWidth() * s), height = juce::roundToInt(area.getHeight() * s);
    juce::Image glass(juce::Image::ARGB, width, height, true);
    juce::Graphics g(glass);
    g.addTransform(juce::AffineTransform::translation(-area.getX(), -area.getY()).scaled(s));

    const auto shape = rounded(area, layout::screenCorner);
    g.reduceClipRegion(shape);
    innerShadow(g, shape, juce::Colour(0x70000000), 8.0f, {0.8f, 2.6f});
    g.drawImageTransformed(reflection(width, height),
                           juce::AffineTransform::scale(1.0f / s).translated(area.getX(), area.getY()));

    juce::ColourGradient rim(juce::Colours::white.withAlpha((uint8_t) 0x20), 0, area.getY(),
                             juce::Colours::white.withAlpha((uint8_t) 0x90), 0, area.getBottom(), false);
    rim.addColour(0.85, juce::Colours::white.withAlpha((uint8_t) 0x30));
    g.setGradientFill(rim);
    g.strokePath(rounded(area.reduced(0.3f), layout::screenCorner - 0.3f), juce::PathStrokeType(0.6f));
    return glass;
}

} // namespace zembrik2ui::art
