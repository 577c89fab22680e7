#include "ui/kit/PathFill.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace zembrik2ui {

void PathFill::fill(const juce::Image::BitmapData& pixels, juce::Rectangle<int> clip, const juce::Path& path,
                    const juce::AffineTransform& transform, juce::Colour colour)
{
    clip = clip.getIntersection({pixels.width, pixels.height});
    if (clip.isEmpty() || !path.getBoundsTransformed(transform).getSmallestIntegerContainer().intersects(clip))
        return;

    // The framework's table spans the clip: a line's crossings are laid on each slice of a row
    // it passes, at most a row tall and shorter where the line is flat, at its x in the middle
    // of the slice, pressed into the clip's columns.
    const int leftLimit = coverage::steps * clip.getX(), rightLimit = coverage::steps * clip.getRight();
    const int topLimit = coverage::steps * clip.getY(), heightLimit = coverage::steps * clip.getHeight();
    points.clear();
    juce::PathFlatteningIterator iter(path, transform);
    while (iter.next()) {
        auto y1 = juce::roundToInt(iter.y1 * 256.0f);
        auto y2 = juce::roundToInt(iter.y2 * 256.0f);
        if (y1 == y2)
            continue;
        y1 -= topLimit;
        y2 -= topLimit;
        const auto startY = y1;
        int direction = -1;
        if (y1 > y2) {
            std::swap(y1, y2);
            direction = 1;
        }
        y1 = std::max(y1, 0);
        y2 = std::min(y2, heightLimit);
        if (y1 >= y2)
            continue;
        // In the framework's own types: the x of a crossing depends on them to the last bit.
        const double startX = 256.0f * iter.x1;
        const double multiplier = (iter.x2 - iter.x1) / (iter.y2 - iter.y1);
        const auto stepSize = juce::jlimit(1, 256, 256 / (1 + static_cast<int>(std::abs(multiplier))));
        do {
            const auto step = std::min({stepSize, y2 - y1, 256 - (y1 & 255)});
            auto x = juce::roundToInt(startX + multiplier * ((y1 + (step >> 1)) - startY));
            x = x < leftLimit ? leftLimit : x >= rightLimit ? rightLimit - 1 : x;
            points.push_back({y1 >> 8, {x, direction * step}});
            y1 += step;
        } while (y1 < y2);
    }
    if (points.empty())
        return;

    // The crossings gathered row by row, each row's in the order they came.
    const auto rows = static_cast<size_t>(clip.getHeight());
    rowStarts.assign(rows + 1, 0);
    for (const auto& p : points)
        ++rowStarts[static_cast<size_t>(p.row) + 1];
    for (size_t y = 1; y <= rows; ++y)
        rowStarts[y] += rowStarts[y - 1];
    crossings.resize(points.size());
    for (const auto& p : points) // each row's start moves on to its end
        crossings[static_cast<size_t>(rowStarts[static_cast<size_t>(p.row)]++)] = p.crossing;

    const bool nonZero = path.isUsingNonZeroWinding();
    if (pixels.pixelFormat == juce::Image::RGB)
        lay<juce::PixelRGB>(pixels, clip, nonZero, colour);
    else
        lay<juce::PixelARGB>(pixels, clip, nonZero, colour);
}

template <typename PixelType>
void PathFill::lay(const juce::Image::BitmapData& pixels, juce::Rectangle<int> clip, bool nonZero, juce::Colour colour)
{
    coverage::SolidFill<PixelType> solid(pixels, colour.getPixelARGB());
    int start = 0;
    for (int y = 0; y < clip.getHeight(); ++y) {
        const int end = rowStarts[static_cast<size_t>(y)];
        coverage::Crossing* row = crossings.data() + start;
        const int count = end - start;
        start = end;
        if (count < 2)
            continue;
        coverage::sortRow(row, count);
        // Summed up as the framework sums a row: crossings at one x become one, the sum's
        // size under the winding rule is the coverage from there on, and the row ends clear.
        solid.row(clip.getY() + y);
        coverage::RowWalk<coverage::SolidFill<PixelType>> walk(solid);
        int level = 0;
        for (int i = 0; i < count;) {
            const int x = row[i].x;
            for (; i < count && row[i].x == x; ++i)
                level += row[i].level;
            int corrected = std::abs(level);
            if (corrected >= coverage::steps) {
                if (nonZero) {
                    corrected = coverage::full;
                } else {
                    corrected &= 511;
                    if (corrected >= coverage::steps)
                        corrected = 511 - corrected;
                }
            }
            walk.next(x, i == count ? 0 : corrected);
        }
        walk.finish();
    }
}

} // namespace zembrik2ui
