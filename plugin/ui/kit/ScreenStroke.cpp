#include "ui/kit/ScreenStroke.h"

namespace zembrik2ui {

void joinHorizontalRuns(const juce::Path& path, juce::Path& joined)
{
    joined.clear();
    joined.setUsingNonZeroWinding(path.isUsingNonZeroWinding());

    juce::Point<float> last;     // the last point written
    juce::Point<float> pending;  // a line's end not written yet: the run may go on past it
    bool hasPending = false;
    const auto flush = [&] {
        if (hasPending)
            joined.lineTo(pending);
        hasPending = false;
    };
    const auto sign = [](float v) { return (v > 0.0f) - (v < 0.0f); };

    for (juce::Path::Iterator it(path); it.next();) {
        const juce::Point<float> p(it.x1, it.y1);
        switch (it.elementType) {
        case juce::Path::Iterator::startNewSubPath:
            flush();
            joined.startNewSubPath(p);
            last = p;
            break;
        case juce::Path::Iterator::lineTo:
            if (hasPending && last.y == pending.y && pending.y == p.y && sign(pending.x - last.x) != 0
                && sign(pending.x - last.x) == sign(p.x - pending.x)) {
                pending = p; // the run goes on: the point in between adds nothing
                break;
            }
            if (hasPending) {
                joined.lineTo(pending);
                last = pending;
            }
            pending = p;
            hasPending = true;
            break;
        case juce::Path::Iterator::quadraticTo:
            flush();
            joined.quadraticTo(it.x1, it.y1, it.x2, it.y2);
            last = {it.x2, it.y2};
            break;
        case juce::Path::Iterator::cubicTo:
            flush();
            joined.cubicTo(it.x1, it.y1, it.x2, it.y2, it.x3, it.y3);
            last = {it.x3, it.y3};
            break;
        case juce::Path::Iterator::closePath:
            flush();
            joined.closeSubPath();
            break;
        }
    }
    flush();
}

bool Stroker::reaches(juce::Graphics& g, const juce::Path& path, const juce::PathStrokeType& type) const
{
    // A stroke reaches at most three widths past its path (a mitred corner), and a repaint
    // of a small area need not build the outline of a path it does not touch.
    const float reach = 3.0f * type.getStrokeThickness() + 1.0f;
    return !path.isEmpty() && g.clipRegionIntersects(path.getBounds().expanded(reach).getSmallestIntegerContainer());
}

// The framework sizes a fill's coverage table to the whole clip and walks each of its rows, so
// a short stroke in a plot repainted whole cost as much as one across its full height. With the
// clip narrowed to the outline first it costs what its own rows cost; the pixels are the same,
// the rows around it are empty either way.
void Stroker::fillWithin(juce::Graphics& g, juce::Rectangle<int> around, const juce::Path& shape, juce::Colour colour)
{
    if (target != nullptr) {
        pathFill.fill(*target->pixels, target->clip.getIntersection(around.transformedBy(target->transform)), shape,
                      target->transform, colour);
        return;
    }
    juce::Graphics::ScopedSaveState narrowed(g);
    if (g.reduceClipRegion(around)) {
        g.setColour(colour);
        g.fillPath(shape);
    }
}

void Stroker::stroke(juce::Graphics& g, const juce::Path& path, const juce::PathStrokeType& type, juce::Colour colour)
{
    if (!reaches(g, path, type))
        return;
    type.createStrokedPath(outline, path, {}, g.getInternalContext().getPhysicalPixelScaleFactor());
    fillWithin(g, outline.getBounds().getSmallestIntegerContainer().expanded(1), outline, colour);
}

void Stroker::strokeUnder(juce::Graphics& g, const juce::Path& path, const juce::PathStrokeType& wide,
                          juce::Colour wideColour, const juce::PathStrokeType& narrow, juce::Colour narrowColour)
{
    if (!reaches(g, path, wide))
        return;
    const float pixelScale = g.getInternalContext().getPhysicalPixelScaleFactor();
    wide.createStrokedPath(outline, path, {}, pixelScale);
    const auto around = outline.getBounds().getSmallestIntegerContainer().expanded(1);
    if (target != nullptr) {
        fillWithin(g, around, outline, wideColour);
        narrow.createStrokedPath(outline, path, {}, pixelScale);
        fillWithin(g, around, outline, narrowColour);
        return;
    }
    juce::Graphics::ScopedSaveState narrowed(g);
    if (!g.reduceClipRegion(around))
        return;
    g.setColour(wideColour);
    g.fillPath(outline);
    narrow.createStrokedPath(outline, path, {}, pixelScale);
    g.setColour(narrowColour);
    g.fillPath(outline);
}

void Stroker::fillDot(juce::Graphics& g, juce::Rectangle<float> dot, juce::Colour colour)
{
    const auto around = dot.getSmallestIntegerContainer().expanded(1);
    if (!g.clipRegionIntersects(around))
        return;
    ellipse.clear();
    ellipse.addEllipse(dot);
    fillWithin(g, around, ellipse, colour);
}

} // namespace zembrik2ui
