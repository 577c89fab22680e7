// Filling a frame's worth of ribbon edges into the chord screen's picture: sixteen lists of
// 60 thin strips (each about five rows tall) inside a clip of 520 x 190 pixels on an opaque
// picture, by the framework's fillRectList and by RectangleListFill, which lays the same
// pixels. The arguments are the colour's alpha and the number of pieces each edge is made
// of: where one piece ends the next starts a little to its left, so that the strips of a row
// no longer come in order.
#include "ui/kit/RectangleListFill.h"

#include <benchmark/benchmark.h>
#include <juce_graphics/juce_graphics.h>

#include <cmath>
#include <vector>

namespace {

constexpr int edgesPerFrame = 16;
constexpr int stripsPerEdge = 60;

// One edge of a ribbon that glides: strips half a pixel to a pixel wide, side by side, the
// ribbon 4.3 pixels thick around a curve.
juce::RectangleList<float> edgeStrips(int edge, int pieces)
{
    juce::RectangleList<float> strips;
    const float left = 12.0f + 29.0f * float(edge);
    const float middle = 20.0f + 9.5f * float(edge);
    const float step = edge % 2 == 0 ? 0.5f : 1.0f;
    float x = left;
    for (int i = 0; i < stripsPerEdge; ++i) {
        if (i > 0 && i % (stripsPerEdge / pieces) == 0)
            x -= 0.6f;
        const float next = x + (i % 7 == 6 ? 0.37f : step);
        const float centre = middle + 6.0f * std::sin(0.08f * (x - left) + 0.4f * float(edge));
        strips.addWithoutMerging(juce::Rectangle<float>::leftTopRightBottom(x, centre - 2.15f, next, centre + 2.15f));
        x = next;
    }
    return strips;
}

struct Frame {
    juce::Image picture{juce::Image::ARGB, 520, 190, true, juce::SoftwareImageType()};
    juce::Rectangle<int> clip{0, 0, 520, 190};
    std::vector<juce::RectangleList<float>> edges;
    juce::Colour colour;

    explicit Frame(const benchmark::State& state)
        : colour(juce::Colour(0xffe24a46).withAlpha(static_cast<juce::uint8>(state.range(0))))
    {
        picture.clear(picture.getBounds(), juce::Colour(0xff141415));
        for (int e = 0; e < edgesPerFrame; ++e)
            edges.push_back(edgeStrips(e, static_cast<int>(state.range(1))));
    }
};

void frameworkFillRectList(benchmark::State& state)
{
    Frame frame(state);
    for (auto _ : state) {
        juce::Graphics g(frame.picture);
        g.reduceClipRegion(frame.clip);
        g.setColour(frame.colour);
        for (const auto& edge : frame.edges)
            g.fillRectList(edge);
    }
    state.SetItemsProcessed(state.iterations() * edgesPerFrame);
}
BENCHMARK(frameworkFillRectList)->ArgsProduct({{0xff, 0x59}, {1, 3}});

void rectangleListFill(benchmark::State& state)
{
    Frame frame(state);
    zembrik2ui::RectangleListFill fill;
    for (auto _ : state) {
        const juce::Image::BitmapData pixels(frame.picture, juce::Image::BitmapData::readWrite);
        for (const auto& edge : frame.edges)
            fill.fill(pixels, frame.clip, edge, frame.colour);
    }
    state.SetItemsProcessed(state.iterations() * edgesPerFrame);
}
BENCHMARK(rectangleListFill)->ArgsProduct({{0xff, 0x59}, {1, 3}});

} // namespace
