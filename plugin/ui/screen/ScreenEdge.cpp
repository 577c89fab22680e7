#include "ui/screen/ScreenEdge.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zembrik2ui {

namespace {

using Point = juce::Point<float>;

// A strip whose top crosses a row boundary inside it is off by at most slope x width^2 / 8 of a
// pixel there (width in pixels), against the outline's true share. With sqrt(slope) x this
// many strips a pixel that stays under a seventieth of a pixel, four levels of 255 at most.
// The gentler pieces, most of a wavy edge's, take one strip a pixel: such a strip is off by
// up to a quarter of the slope of a pixel in the one pixel it crosses a row in (it also splits
// between two columns), at the edges' opacity under six levels of 255 below this slope.
constexpr float stripsPerRootSlope = 3.0f;
constexpr int mostStripsPerPixel = 8;
constexpr float steepestAtOneStripPerPixel = 0.2f;

// The framework's joins: the corner where the two offset lines meet, unless it lies more than
// three widths beyond the piece, or (on the inside of the turn) beyond either piece; then the
// two pieces' ends, a bevel.
constexpr float mitreLimitInHalfWidths = 6.0f;

// The unit normal on the upper side (smaller y) of a piece going right, and the piece's length.
Point upperNormal(Point a, Point b, float& length)
{
    const auto d = b - a;
    length = std::sqrt(d.x * d.x + d.y * d.y);
    return {d.y / length, -d.x / length};
}

// One side of the outline walked from left to right, its piece under the walk kept at hand:
// most strips lie on the same pieces as the strip before.
class SideWalk {
public:
    explicit SideWalk(const std::vector<Point>& side) : line(side) { enter(0); }

    // Moves on to the piece under x (x only grows from call to call).
    void walkTo(float x)
    {
        while (end <= x)
            enter(piece + 1);
    }

    // The side's y at x on the current piece.
    float height(float x) const
    {
        if (!(b.x > a.x))
            return a.y; // a bevel's back step at a sharp turn
        const float t = juce::jlimit(0.0f, 1.0f, (x - a.x) / (b.x - a.x));
        return a.y + t * (b.y - a.y);
    }

    float slope() const { return b.x > a.x ? std::abs((b.y - a.y) / (b.x - a.x)) : 0.0f; }
    size_t at() const { return piece; }

private:
    void enter(size_t p)
    {
        piece = p;
        a = line[p];
        b = line[p + 1];
        end = p + 2 < line.size() ? b.x : std::numeric_limits<float>::infinity(); // the last piece reaches on
    }

    const std::vector<Point>& line;
    size_t piece = 0;
    Point a, b;
    float end = 0.0f;
};

// Whether every piece's x grows from point to point, no steeper than the strips are laid.
bool hasGentleRisingPieces(const Polyline& line)
{
    size_t piece = 1; // the piece after the current one
    for (size_t i = 1; i < line.points.size(); ++i) {
        if (piece < line.pieceStarts.size() && line.pieceStarts[piece] == i) {
            ++piece;
            continue;
        }
        const auto a = line.points[i - 1], b = line.points[i];
        if (!(b.x > a.x) || std::abs(b.y - a.y) > EdgeStroker::steepest * (b.x - a.x))
            return false;
    }
    return true;
}

} // namespace

void EdgeStroker::stroke(juce::Graphics& g, const Polyline& line, float width, juce::Colour colour)
{
    const float reach = 3.0f * width + 1.0f;
    if (line.isEmpty() || !g.clipRegionIntersects(line.getBounds().expanded(reach).getSmallestIntegerContainer()))
        return;
    if (!hasGentleRisingPieces(line)) {
        framework.stroke(g, line.toPath(), juce::PathStrokeType(width), colour);
        return;
    }
    const float pixel = 1.0f / g.getInternalContext().getPhysicalPixelScaleFactor();
    strips.clear();
    const auto& starts = line.pieceStarts;
    for (size_t piece = 0; piece < starts.size(); ++piece) {
        const size_t end = piece + 1 < starts.size() ? starts[piece + 1] : line.points.size();
        if (end - starts[piece] >= 2)
            addStrips(line.points, starts[piece], end, 0.5f * width, pixel);
    }
    if (strips.isEmpty())
        return;
    if (target != nullptr) {
        if (!target->transform.isIdentity()) // as the framework takes the list to the pixels
            strips.transformAll(target->transform);
        rectangleFill.fill(*target->pixels, target->clip, strips, colour);
        return;
    }
    g.setColour(colour);
    g.fillRectList(strips);
}

void EdgeStroker::addStrips(const std::vector<Point>& points, size_t first, size_t end, float halfWidth, float pixel)
{
    // The outline's two sides.
    top.clear();
    bottom.clear();
    float length = 0.0f;
    const auto startNormal = upperNormal(points[first], points[first + 1], length);
    top.push_back(points[first] + startNormal * halfWidth);
    bottom.push_back(points[first] - startNormal * halfWidth);
    auto a = startNormal;
    float lengthA = length;
    for (size_t i = first + 1; i + 1 < end; ++i) {
        const auto p = points[i];
        float lengthB = 0.0f;
        const auto b = upperNormal(p, points[i + 1], lengthB);
        const float cosine = a.x * b.x + a.y * b.y;
        // How far the corner lies from the point along each piece, squared.
        const float along = halfWidth * halfWidth * (1.0f - cosine) / std::max(1.0f + cosine, 1e-6f);
        const float shorter = std::min(lengthA, lengthB);
        if (along <= shorter * shorter && along < mitreLimitInHalfWidths * mitreLimitInHalfWidths * halfWidth * halfWidth) {
            const auto corner = (a + b) * (halfWidth / (1.0f + cosine));
            top.push_back(p + corner);
            bottom.push_back(p - corner);
        } else {
            top.push_back(p + a * halfWidth);
            top.push_back(p + b * halfWidth);
            bottom.push_back(p - a * halfWidth);
            bottom.push_back(p - b * halfWidth);
        }
        a = b;
        lengthA = lengthB;
    }
    top.push_back(points[end - 1] + a * halfWidth);
    bottom.push_back(points[end - 1] - a * halfWidth);

    // A strip across an end's corner would fill the end's slanted triangle up to its middle's
    // height: the strips stop at the corners.
    const float corners[] = {std::max(top.front().x, bottom.front().x), std::min(top.back().x, bottom.back().x)};

    // The butt ends are slanted: where one side starts left of the other, the end closes the
    // outline between them, and becomes a piece of the other side.
    if (bottom.front().x < top.front().x)
        top.insert(top.begin(), bottom.front());
    else if (top.front().x < bottom.front().x)
        bottom.insert(bottom.begin(), top.front());
    if (bottom.back().x > top.back().x)
        top.push_back(bottom.back());
    else if (top.back().x > bottom.back().x)
        bottom.push_back(top.back());

    // A strip's width depends only on the pieces of the two sides under its left end, so it is
    // worked out again only where one of them changes.
    const float right = top.back().x;
    SideWalk upper(top), lower(bottom);
    size_t stepTop = top.size(), stepBottom = bottom.size();
    float step = pixel;
    for (float x = top.front().x; x < right;) {
        upper.walkTo(x);
        lower.walkTo(x);
        if (upper.at() != stepTop || lower.at() != stepBottom) {
            stepTop = upper.at();
            stepBottom = lower.at();
            const float slope = std::max(upper.slope(), lower.slope());
            const int perPixel = slope < steepestAtOneStripPerPixel
                                     ? 1
                                     : std::min(mostStripsPerPixel, 1 + static_cast<int>(stripsPerRootSlope * std::sqrt(slope)));
            step = pixel / static_cast<float>(perPixel);
        }
        float next = std::min(right, x + step);
        for (float corner : corners)
            if (corner > x)
                next = std::min(next, corner);
        const float middle = 0.5f * (x + next);
        upper.walkTo(middle);
        lower.walkTo(middle);
        const float y0 = upper.height(middle), y1 = lower.height(middle);
        if (y1 > y0)
            strips.addWithoutMerging(juce::Rectangle<float>::leftTopRightBottom(x, y0, next, y1));
        x = next;
    }
}

} // namespace zembrik2ui
