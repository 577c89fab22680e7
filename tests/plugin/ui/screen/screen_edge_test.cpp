// The ribbons' thin edges, drawn as strips of our own, against the framework's stroke of the
// same path, over straight edges of many slopes and wavy and gliding ones, at the pixel scales
// the face is shown at and off the pixel grid.
#include "ui/screen/ScreenEdge.h"
#include "ui/screen/ScreenPlot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

namespace {

using zembrik2ui::EdgeStroker;

constexpr float step = zembrik2ui::plot::positionStep;
constexpr float width = zembrik2ui::plot::ribbonEdgeWidth;
constexpr int imageWidth = 100, imageHeight = 110;

// Levels of 255 a pixel may differ by. The strips are within a few levels of each pixel's true
// share of the outline; the framework's own fill of the outline is up to ten levels off it at
// these slopes (it takes a side's position once per slice of a row, a whole row where a side
// is steep), so the two differ by up to about the sum.
constexpr int closeToTheTruth = 10;
constexpr int closeToTheFramework = 16;

struct EdgeCase {
    std::string name;
    std::function<float(int)> y; // y of point i, 31 points from x = 6
    bool strips;                 // drawn as strips, else left to the framework
};

std::vector<EdgeCase> edgeCases()
{
    std::vector<EdgeCase> cases;
    for (float slope : {0.0f, 0.02f, 0.1f, 0.25f, 0.4f, 0.45f, -0.05f, -0.3f, -0.45f, 0.55f, 1.0f, -1.4f})
        cases.push_back({"slope " + std::to_string(slope), [slope](int i) { return 20.0f + slope * step * float(i); },
                         std::abs(slope) <= EdgeStroker::steepest});
    cases.push_back({"the shimmer's wave", [](int i) { return 20.3f + 1.2f * std::sin(2.4f - 0.11f * float(i)); }, true});
    cases.push_back({"a held note's edge, between rows", [](int) { return 20.5f; }, true});
    cases.push_back({"a glide leaving a note", [](int i) { return 20.0f + 0.008f * float(i * i); }, true});
    cases.push_back({"a glide that steepens past the limit", [](int i) { return 20.0f + 0.03f * float(i * i); }, false});
    return cases;
}

zembrik2ui::Polyline edgeLine(const EdgeCase& edge)
{
    zembrik2ui::Polyline line;
    line.startNewPiece({6.0f, edge.y(0)});
    for (int i = 1; i <= 30; ++i)
        line.lineTo({6.0f + step * float(i), edge.y(i)});
    return line;
}

using StrokeCall = std::function<void(juce::Graphics&, const juce::Path&)>;

// The path drawn in white on black, so that each pixel's level is its coverage.
juce::Image drawn(const juce::Path& path, float scale, juce::Point<float> offset, const StrokeCall& stroke,
                  int oversampling = 1)
{
    juce::Image image(juce::Image::RGB, imageWidth * oversampling, imageHeight * oversampling, true);
    juce::Graphics g(image);
    g.addTransform(juce::AffineTransform::translation(offset).scaled(scale * float(oversampling)));
    g.setColour(juce::Colours::white);
    stroke(g, path);
    return image;
}

// Each pixel's true share of the outline, to well under a level: the framework's stroke drawn
// eight times as fine and averaged.
std::vector<float> trueCoverage(const juce::Path& path, float scale, juce::Point<float> offset)
{
    constexpr int fine = 8;
    const auto big = drawn(path, scale, offset,
                           [](juce::Graphics& g, const juce::Path& p) { g.strokePath(p, juce::PathStrokeType(width)); },
                           fine);
    std::vector<float> levels(size_t(imageWidth * imageHeight), 0.0f);
    const juce::Image::BitmapData pixels(big, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < big.getHeight(); ++y)
        for (int x = 0; x < big.getWidth(); ++x)
            levels[size_t((y / fine) * imageWidth + x / fine)] += float(pixels.getPixelColour(x, y).getGreen());
    for (auto& level : levels)
        level /= float(fine * fine);
    return levels;
}

int largestDifference(const juce::Image& image, const std::vector<float>& levels)
{
    float largest = 0.0f;
    for (int y = 0; y < imageHeight; ++y)
        for (int x = 0; x < imageWidth; ++x)
            largest = std::max(largest, std::abs(float(image.getPixelAt(x, y).getGreen())
                                                 - levels[size_t(y * imageWidth + x)]));
    return juce::roundToInt(largest);
}

std::vector<float> levelsOf(const juce::Image& image)
{
    std::vector<float> levels;
    for (int y = 0; y < imageHeight; ++y)
        for (int x = 0; x < imageWidth; ++x)
            levels.push_back(float(image.getPixelAt(x, y).getGreen()));
    return levels;
}

TEST(EdgeStroker, DrawsWithinAFewLevelsOfTheFrameworksStrokeOrLeavesItToTheFramework)
{
    const juce::Point<float> offsets[] = {{0.0f, 0.0f}, {0.37f, 0.61f}};
    for (float scale : {1.0f, 1.25f, 1.5f, 2.0f})
        for (const auto offset : offsets)
            for (const auto& edge : edgeCases()) {
                const auto line = edgeLine(edge);
                const auto path = line.toPath();
                const auto framework = drawn(path, scale, offset, [](juce::Graphics& g, const juce::Path& p) {
                    g.strokePath(p, juce::PathStrokeType(width));
                });
                EdgeStroker edges;
                const auto ours = drawn(path, scale, offset,
                                        [&edges, &line](juce::Graphics& g, const juce::Path&) {
                                            edges.stroke(g, line, width, juce::Colours::white);
                                        });
                const auto where = edge.name + ", scale " + std::to_string(scale) + ", offset " + std::to_string(offset.x);
                if (!edge.strips) {
                    EXPECT_EQ(largestDifference(ours, levelsOf(framework)), 0) << where;
                    continue;
                }
                const auto truth = trueCoverage(path, scale, offset);
                EXPECT_LE(largestDifference(ours, truth), closeToTheTruth) << where;
                EXPECT_LE(largestDifference(ours, levelsOf(framework)), closeToTheFramework) << where;
                EXPECT_GT(std::count_if(truth.begin(), truth.end(), [](float level) { return level > 8.0f; }), 30) << where;
            }
}

} // namespace
