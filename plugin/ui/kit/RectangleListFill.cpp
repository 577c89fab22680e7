#include "ui/kit/RectangleListFill.h"

#include <algorithm>
#include <climits>

namespace zembrik2ui {

namespace {

template <typename T>
void growTo(std::vector<T>& storage, size_t size)
{
    if (storage.size() < size)
        storage.resize(size);
}

// One extent of a lone rectangle (its left and right, or its top and bottom) on the 1/256
// grid, as the framework splits it: the whole pixels [inner, innerEnd), the partly covered
// pixel before them (outer) and after them (innerEnd) with their coverage, and the whole
// extent [outer, outerEnd). An extent within one pixel has only its first one.
struct Extent {
    int outer, inner, innerEnd, outerEnd;
    int startLevel, endLevel;
};

Extent extentOf(int from, int to)
{
    Extent e {};
    e.outer = from >> 8;
    if (e.outer == to >> 8) {
        e.startLevel = to - from;
        e.inner = e.innerEnd = e.outerEnd = e.outer + 1;
        return e;
    }
    // A start on a pixel's edge has no partly covered pixel; any other covers its pixel at
    // most 254 deep.
    const bool partStart = (from & 255) != 0;
    e.startLevel = partStart ? coverage::full - (from & 255) : 0;
    e.inner = partStart ? e.outer + 1 : e.outer;
    e.endLevel = to & 255;
    e.innerEnd = to >> 8;
    e.outerEnd = e.innerEnd + (e.endLevel != 0 ? 1 : 0);
    return e;
}

// A list of one rectangle takes the framework's own way for a single rectangle: its edges'
// coverage is worked out once, the corners' as the product of the two edges'.
template <typename Fill>
void fillOne(Fill& fill, juce::Rectangle<int> clip, juce::Rectangle<float> area)
{
    const auto across = extentOf(juce::roundToInt(256.0f * area.getX()), juce::roundToInt(256.0f * area.getRight()));
    const auto down = extentOf(juce::roundToInt(256.0f * area.getY()), juce::roundToInt(256.0f * area.getBottom()));
    const int totalLeft = across.outer, left = across.inner, right = across.innerEnd, totalRight = across.outerEnd;
    const int totalTop = down.outer, top = down.inner, bottom = down.innerEnd, totalBottom = down.outerEnd;
    const int leftLevel = across.startLevel, rightLevel = across.endLevel;
    const int topLevel = down.startLevel, bottomLevel = down.endLevel;

    if (totalBottom <= clip.getY() || totalTop >= clip.getBottom() || totalRight <= clip.getX()
        || totalLeft >= clip.getRight())
        return;

    const int middleTop = std::max(clip.getY(), top);
    const int middleHeight = std::min(bottom, clip.getBottom()) - middleTop;
    const bool topRow = topLevel != 0 && totalTop >= clip.getY();
    const bool bottomRow = bottomLevel != 0 && bottom < clip.getBottom();

    // A rectangle one whole pixel wide is not narrowed to the clip's sides: it lies within them.
    if (right - left == 1 && leftLevel + rightLevel == 0) {
        if (topRow) {
            fill.row(totalTop);
            fill.pixel(left, topLevel);
        }
        if (middleHeight > 0)
            fill.rectangle(left, middleTop, 1, middleHeight, coverage::full);
        if (bottomRow) {
            fill.row(bottom);
            fill.pixel(left, bottomLevel);
        }
        return;
    }

    const int middleLeft = std::max(left, clip.getX());
    const int middleWidth = std::min(right, clip.getRight()) - middleLeft;
    const bool leftColumn = leftLevel != 0 && totalLeft >= clip.getX();
    const bool rightColumn = rightLevel != 0 && right < clip.getRight();
    const auto edgeRow = [&](int y, int level) {
        fill.row(y);
        if (leftColumn)
            fill.pixel(totalLeft, (level * leftLevel) >> 8);
        if (middleWidth > 0)
            fill.run(middleLeft, middleWidth, level);
        if (rightColumn)
            fill.pixel(right, (level * rightLevel) >> 8);
    };

    if (topRow)
        edgeRow(totalTop, topLevel);
    if (middleHeight == 1) {
        fill.row(middleTop);
        if (leftColumn)
            fill.pixel(totalLeft, leftLevel);
        if (middleWidth > 0)
            fill.runFull(middleLeft, middleWidth);
        if (rightColumn)
            fill.pixel(right, rightLevel);
    } else if (middleHeight > 1) {
        if (leftColumn)
            fill.rectangle(totalLeft, middleTop, 1, middleHeight, leftLevel);
        if (middleWidth > 0)
            fill.rectangle(middleLeft, middleTop, middleWidth, middleHeight, coverage::full);
        if (rightColumn)
            fill.rectangle(right, middleTop, 1, middleHeight, rightLevel);
    }
    if (bottomRow)
        edgeRow(bottom, bottomLevel);
}

// A row narrowed to the clip's columns [left, right), passed on as the framework writes anew
// a row it clips: a crossing only where the coverage changes, nothing at or past the table's
// right side, and a closing crossing there if the row is still covered.
template <typename Walk>
class Narrowing {
public:
    Narrowing(Walk& walk, int left, int right, int tableRightSide)
        : out(walk), window {{left, coverage::full}, {right, 0}, {INT_MAX, 0}}, tableRight(tableRightSide)
    {
    }

    void next(int x, int level)
    {
        for (; edge->x < x; ++edge) {
            windowLevel = edge->level;
            pass(edge->x);
        }
        if (edge->x == x)
            windowLevel = (edge++)->level;
        rowLevel = level;
        pass(x);
    }

    void finish()
    {
        if (lastLevel > 0)
            out.next(tableRight, 0);
        out.finish();
    }

private:
    void pass(int x)
    {
        if (x <= lastX || x >= tableRight)
            return;
        lastX = x;
        const int level = rowLevel * (windowLevel + 1) / coverage::steps;
        if (level != lastLevel) {
            lastLevel = level;
            out.next(x, level);
        }
    }

    Walk& out;
    const coverage::Crossing window[3];
    const coverage::Crossing* edge = window;
    const int tableRight;
    int rowLevel = 0, windowLevel = 0;
    int lastX = INT_MIN, lastLevel = 0;
};

// Sums a row's sorted crossings up into the coverage from each x on, as the framework does
// under the non-zero winding rule (crossings at one x become one, any sum of 256 or more is
// full coverage; the sums are never negative, as each rectangle's left crossing comes before
// its right one), and passes them on.
template <typename Next>
void sumUpRow(const coverage::Crossing* row, int count, Next& next)
{
    if (count == 0)
        return;
    int x = row[0].x;
    int sum = row[0].level;
    for (int i = 1; i < count; ++i) {
        if (row[i].x != x) {
            next.next(x, std::min(sum, coverage::full));
            x = row[i].x;
        }
        sum += row[i].level;
    }
    next.next(x, 0);
    next.finish();
}

} // namespace

void RectangleListFill::fill(const juce::Image::BitmapData& pixels, juce::Rectangle<int> clip,
                             const juce::RectangleList<float>& rectangles, juce::Colour colour)
{
    if (pixels.pixelFormat == juce::Image::RGB)
        fillAs<juce::PixelRGB>(pixels, clip, rectangles, colour);
    else
        fillAs<juce::PixelARGB>(pixels, clip, rectangles, colour);
}

template <typename PixelType>
void RectangleListFill::fillAs(const juce::Image::BitmapData& pixels, juce::Rectangle<int> clip,
                               const juce::RectangleList<float>& rectangles, juce::Colour colour)
{
    clip = clip.getIntersection({pixels.width, pixels.height});
    if (clip.isEmpty() || rectangles.isEmpty())
        return;
    coverage::SolidFill<PixelType> solid(pixels, colour.getPixelARGB());
    if (rectangles.getNumRectangles() == 1) {
        fillOne(solid, clip, *rectangles.begin());
        return;
    }

    // The framework's table spans the list's bounds on whole pixels and one row more (a
    // bottom on a pixel's top edge leaves an empty pair of crossings in the row below). Its
    // rows outside the clip end up empty, so only those inside are built here.
    auto table = rectangles.getBounds().getSmallestIntegerContainer();
    table.setHeight(table.getHeight() + 1);
    const int firstRow = std::max(clip.getY(), table.getY()) - table.getY();
    const int endRow = std::min(clip.getBottom(), table.getBottom()) - table.getY();
    if (firstRow >= endRow)
        return;
    const auto rows = static_cast<size_t>(endRow - firstRow);

    // Each rectangle on the 1/256 grid, and the rows it covers: each row's next gathers how
    // many crossings the row gets less those of the row before.
    rounded.clear();
    growTo(rowsBuilt, rows + 1);
    std::fill(rowsBuilt.begin(), rowsBuilt.begin() + static_cast<std::ptrdiff_t>(rows + 1), Row {});
    const int tableTop = table.getY() * coverage::steps;
    for (const auto& r : rectangles) {
        const Rounded q {juce::roundToInt(256.0f * r.getX()), juce::roundToInt(256.0f * r.getRight()),
                         juce::roundToInt(256.0f * r.getY()) - tableTop, juce::roundToInt(256.0f * r.getBottom()) - tableTop};
        if (q.right <= q.left || q.bottom <= q.top)
            continue;
        const int from = std::max(q.top >> 8, firstRow);
        const int to = std::min(q.bottom >> 8, endRow - 1);
        if (from > to)
            continue;
        rounded.push_back(q);
        rowsBuilt[static_cast<size_t>(from - firstRow)].next += 2;
        rowsBuilt[static_cast<size_t>(to + 1 - firstRow)].next -= 2;
    }

    // Where each row's crossings start; then the crossings laid in, each row's next moving on
    // to its end. A row is sorted later only where a rectangle starts left of where the last
    // one in it ended, as an edge's strips do only where one piece of the edge meets the next.
    int total = 0;
    for (int y = 0, count = 0; y <= endRow - firstRow; ++y) {
        count += rowsBuilt[static_cast<size_t>(y)].next;
        rowsBuilt[static_cast<size_t>(y)].next = total;
        total += count;
    }
    growTo(crossings, static_cast<size_t>(total));
    const auto put = [this, firstRow, endRow](const Rounded& q, int y, int level) {
        if (y >= firstRow && y < endRow) {
            auto& row = rowsBuilt[static_cast<size_t>(y - firstRow)];
            crossings[static_cast<size_t>(row.next)] = {q.left, level};
            crossings[static_cast<size_t>(row.next + 1)] = {q.right, -level};
            row.next += 2;
            row.outOfOrder = row.outOfOrder || q.left < row.lastRight;
            row.lastRight = q.right;
        }
    };
    for (const auto& q : rounded) {
        const int first = q.top >> 8;
        const int last = q.bottom >> 8;
        if (first == last) {
            put(q, first, q.bottom - q.top);
            continue;
        }
        // A row the rectangle enters from above is covered 255 deep at most, not 256.
        put(q, first, coverage::full - (q.top & 255));
        for (int y = std::max(first + 1, firstRow); y < std::min(last, endRow); ++y)
            put(q, y, coverage::full);
        put(q, last, q.bottom & 255);
    }

    // Where the clip leaves out columns of the table, the framework writes each row anew.
    const bool narrowing = clip.getX() > table.getX() || clip.getRight() < table.getRight();
    int start = 0;
    for (int y = 0; y < endRow - firstRow; ++y) {
        const auto& built = rowsBuilt[static_cast<size_t>(y)];
        coverage::Crossing* row = crossings.data() + start;
        const int count = built.next - start;
        start = built.next;
        if (built.outOfOrder)
            coverage::sortRow(row, count);
        solid.row(table.getY() + firstRow + y);
        coverage::RowWalk<coverage::SolidFill<PixelType>> walk(solid);
        if (narrowing) {
            Narrowing<decltype(walk)> narrowed(walk, clip.getX() * coverage::steps, clip.getRight() * coverage::steps,
                                               table.getRight() * coverage::steps);
            sumUpRow(row, count, narrowed);
        } else {
            sumUpRow(row, count, walk);
        }
    }
}

} // namespace zembrik2ui
