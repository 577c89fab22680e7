#include "ui/screen/Screen.h"

#include "ui/kit/FaceImages.h"
#include "ui/kit/FaceLayout.h"
#include "ui/kit/Label.h"
#include "ui/kit/Palette.h"
#include "ui/kit/PartShown.h"
#include "ui/kit/PixelPlacement.h"

#include <cmath>
#include <cstring>

namespace zembrik2ui {

namespace {

juce::PathStrokeType roundStroke(float width)
{
    return juce::PathStrokeType(width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
}

// The plate under a component at a place on the face, drawn once into the window's pixels the
// component covers: all of each pixel, also where the component's edge falls inside it.
juce::Image renderPlateUnder(const PixelPlacement& placement, juce::Point<float> placeOnFace, bool night)
{
    juce::Image image(juce::Image::RGB, placement.size.getWidth(), placement.size.getHeight(), true);
    juce::Graphics g(image);
    g.addTransform(placement.toPicture());
    const auto pixelsOnFace = placement.size.toFloat().transformedBy(placement.fromPicture()) + placeOnFace;
    drawFaceImage(g, plateKind, night, pixelsOnFace, placeOnFace, 1.0f);
    return image;
}

// A grey copy: luminance, darkened by day so the white voice colours still show.
juce::Image greyCopy(const juce::Image& source, bool night)
{
    juce::Image grey = source.createCopy();
    const float factor = night ? 0.97f : 0.62f;
    juce::Image::BitmapData pixels(grey, juce::Image::BitmapData::readWrite);
    for (int y = 0; y < pixels.height; ++y)
        for (int x = 0; x < pixels.width; ++x) {
            const auto c = pixels.getPixelColour(x, y);
            const float g = juce::jlimit(0.0f, 1.0f,
                                         (0.3f * c.getRed() + 0.59f * c.getGreen() + 0.11f * c.getBlue()) / 255.0f * factor);
            const auto level = static_cast<juce::uint8>(juce::roundToInt(255.0f * g));
            pixels.setPixelColour(x, y, juce::Colour(level, level, level));
        }
    return grey;
}

// The small glint of three squares beside a voice's newest point.
void drawGlint(juce::Graphics& g, float y)
{
    g.drawRect(juce::Rectangle<float>(505.5f, y - 5.5f, 5.0f, 5.0f), 1.0f);
    g.drawRect(juce::Rectangle<float>(511.9f, y - 3.1f, 4.2f, 4.2f), 1.0f);
    g.drawRect(juce::Rectangle<float>(508.3f, y + 3.3f, 3.4f, 3.4f), 1.0f);
}

// By day the marks are lightened so they stand out from the trail; at night they keep the colour.
juce::Colour towardsWhite(juce::Colour c, bool night, float amount)
{
    return night ? c : c.interpolatedWith(juce::Colours::white, amount);
}

} // namespace

Screen::Screen()
{
    setOpaque(true);
}

juce::Rectangle<int> Screen::headerArea() const
{
    return {0, 10, getWidth(), 28}; // around both lines of text, centred at y 27
}

juce::Rectangle<int> Screen::plotArea()
{
    return plot::clip;
}

void Screen::repaintPlot()
{
    auto changed = plot::inkBands(state, state.noteMode ? plot::Stars{} : plot::findCrossingStars(state));
    changed.add(inkShown);
    inkShown.clear(); // the paint that follows records what it draws
    for (const auto& area : changed)
        repaint(area);
}

void Screen::refreshCachedImages(const PixelPlacement& where)
{
    const bool night = nightFlag();
    if (where == placement && night == backdropNight && backdrop.isValid())
        return;
    placement = where;
    backdropNight = night;
    backdrop = renderPlateUnder(placement, getPosition().toFloat(), night);
    greyBackdrop = greyCopy(backdrop, night);
    layer = backdrop.createCopy();
}

void Screen::paint(juce::Graphics& g)
{
    refreshCachedImages(placementOf(*this, g));
    const bool night = nightFlag();
    if (composesInLayer && !covered && state.colourAmount >= 0.999f)
        paintThroughLayer(g, night);
    else
        paintStraight(g, night);

    // The glass lies over the screen by day only, at the opacity of the header's ink, which
    // it has always taken.
    glassShown = !night;
    if (glassShown)
        glass.draw(g, placement, getBounds().toFloat(), palette()[5].getFloatAlpha());
}

void Screen::paintStraight(juce::Graphics& g, bool night)
{
    drawPictureShown(g, placement, backdrop, {}, placement.size);
    if (state.colourAmount < 0.999f && greyBackdrop.isValid()) {
        g.setOpacity(1.0f - state.colourAmount);
        drawPictureShown(g, placement, greyBackdrop, {}, placement.size);
        g.setOpacity(1.0f);
    }
    // Under the wave view only the rim around it shows: backdrop and glass.
    if (!covered)
        paintInk(g, night, nullptr);
}

// The backdrop, texts and plot are put together over the repainted area in a picture whose
// pixels are the window's, then laid in one go. The trails' edges, strokes and dots go straight
// into its pixels, as the framework would lay them, without its work around each of their
// hundreds of fills a frame. (The grey backdrop is laid at an opacity, which the framework
// blends a level apart at the start of each run of the clip, and only the paint's context
// knows those runs; so while the screen greys it is drawn straight.)
void Screen::paintThroughLayer(juce::Graphics& g, bool night)
{
    const auto area = picturePixelsShown(g, placement);
    if (area.isEmpty())
        return;
    {
        const juce::Image::BitmapData from(backdrop, area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                                           juce::Image::BitmapData::readOnly);
        juce::Image::BitmapData to(layer, area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                                   juce::Image::BitmapData::writeOnly);
        for (int y = 0; y < area.getHeight(); ++y)
            std::memcpy(to.getLinePointer(y), from.getLinePointer(y), size_t(area.getWidth() * to.pixelStride));
    }
    {
        juce::Graphics layerGraphics(layer);
        layerGraphics.reduceClipRegion(area);
        layerGraphics.addTransform(placement.toPicture());
        const juce::Image::BitmapData pixels(layer, juce::Image::BitmapData::readWrite);
        FillTarget picture{&pixels, placement.toPicture(), area};
        edges.fillInto(&picture);
        stroker.fillInto(&picture);
        paintInk(layerGraphics, night, &picture);
        edges.fillInto(nullptr);
        stroker.fillInto(nullptr);
    }
    drawPictureShown(g, placement, layer, {}, area);
}

void Screen::paintInk(juce::Graphics& g, bool night, FillTarget* picture)
{
    const auto& colours = palette();
    if (g.clipRegionIntersects(headerArea())) {
        if (chordText)
            drawLabel(g, chordText(), true, 8.5f, 1.4f, {42.0f, 27.0f}, 0, colours[5]);
        drawLabel(g, state.statusText, true, 6.5f, 1.2f, {float(getWidth()) - 42.0f, 27.0f}, 2, colours[5]);
    }
    juce::Graphics::ScopedSaveState plotOnly(g);
    if (picture != nullptr) // the context's clip narrows below as the framework narrows it
        picture->clip = picture->clip.getIntersection(plot::clip.transformedBy(picture->transform));
    if (g.reduceClipRegion(plot::clip)) { // a repaint of the header alone skips the plot
        const auto stars = state.noteMode ? plot::Stars{} : plot::findCrossingStars(state);
        if (state.noteMode) {
            paintNoteEvents(g, night);
        } else {
            paintTrails(g, night);
            paintStars(g, night, stars);
        }
        paintSparks(g, night);
        inkShown.add(plot::inkBands(state, stars));
    }
}

void Screen::paintTrails(juce::Graphics& g, bool night) const
{
    constexpr int last = ScreenState::columns - 1;
    const auto newest = static_cast<size_t>(state.newestColumn);
    plot::TrailSegment segment;
    juce::Path centre; // the segment's centre with a held note's runs joined

    for (int voice : plot::drawingOrder(state)) {
        const auto v = static_cast<size_t>(voice);
        const juce::Colour colour = plot::voiceColour(voice, night, state.colourAmount);

        for (int first = 0; first < last; first += plot::segmentLength) {
            plot::buildTrailSegment(state, voice, first, std::min(first + plot::segmentLength, last), segment);
            if (segment.lines == 0)
                continue;
            if (segment.largestValue > 0.5f && !g.isClipEmpty()) {
                const auto edgeColour = plot::withOpacity(colour, 0.35f * segment.opacity);
                edges.stroke(g, segment.lower, plot::ribbonEdgeWidth, edgeColour);
                edges.stroke(g, segment.upper, plot::ribbonEdgeWidth, edgeColour);
            }
            joinHorizontalRuns(segment.centre, centre);
            glowStroke(g, centre, colour, segment.opacity, plot::trailWidth, night);
        }

        // One dot per second of audio, moving left with the trail.
        const auto markColour = towardsWhite(colour, night, 0.5f);
        for (int i = 0; i <= last; ++i) {
            const auto column = static_cast<size_t>(state.columnAt(i));
            if (!plot::isSecondMark(state.columnCount, i) || state.levelHistory[v][column] < 0.05f)
                continue;
            const float x = plot::positionX(float(i));
            const float y = plot::pitchY(state.pitchHistory[v][column], state.pitchLow, state.pitchHigh);
            stroker.fillDot(g, {x - 1.2f, y - 1.2f, 2.4f, 2.4f}, markColour);
        }

        const float level = state.levelHistory[v][newest];
        if (level > 0.02f) {
            const float y = plot::pitchY(state.pitchHistory[v][newest], state.pitchLow, state.pitchHigh);
            stroker.fillDot(g, {496.2f, y - 1.8f, 3.6f, 3.6f},
                            plot::withOpacity(towardsWhite(colour, night, 0.4f), std::min(1.0f, level + 0.4f)));
            g.setColour(plot::withOpacity(towardsWhite(colour, night, 0.25f), std::min(1.0f, level + 0.35f)));
            drawGlint(g, y);
        }
    }
}

void Screen::paintStars(juce::Graphics& g, bool night, const plot::Stars& stars) const
{
    const auto& colours = palette();
    const juce::Colour starColour = night ? colours[2] : juce::Colours::white;
    const juce::Colour ringColour = night ? colours[5] : juce::Colours::white;

    for (int n = 0; n < stars.count; ++n) {
        const auto& star = stars.items[static_cast<size_t>(n)];
        const float x = star.x, y = star.y, w = star.strength;
        if (!night) {
            stroker.fillDot(g, {x - 6.0f, y - 6.0f, 12.0f, 12.0f}, plot::withOpacity(juce::Colours::white, 0.18f * w));
        }
        const auto rayColour = plot::withOpacity(starColour, w);
        g.setColour(rayColour);
        static constexpr std::array<std::pair<float, float>, 4> rays{
            {{10.0f, 0.0f}, {10.0f, 90.0f}, {5.5f, 45.0f}, {5.5f, -45.0f}}};
        for (const auto& [length, degrees] : rays) {
            const float theta = juce::degreesToRadians(degrees);
            const float dx = 0.5f * length * std::cos(theta), dy = 0.5f * length * std::sin(theta);
            g.drawLine(x - dx, y - dy, x + dx, y + dy, 0.9f);
        }
        stroker.fillDot(g, {x - 1.2f, y - 1.2f, 2.4f, 2.4f}, rayColour);
        g.setColour(plot::withOpacity(ringColour, 0.45f * w));
        g.drawEllipse(x - 7.0f, y - 7.0f, 14.0f, 14.0f, 0.5f);
    }
}

void Screen::paintNoteEvents(juce::Graphics& g, bool night) const
{
    juce::Path line;
    for (const auto& event : state.noteEvents) {
        const auto shown = plot::noteLine(event, state);
        if (!shown)
            continue;
        const juce::Colour colour = plot::voiceColour(event.voice, night, state.colourAmount);
        line.clear();
        line.startNewSubPath(shown->x0, shown->y);
        line.lineTo(shown->x1, shown->y);
        glowStroke(g, line, colour, shown->opacity, plot::noteWidth, night);

        if (shown->sounding) {
            stroker.fillDot(g, {495.8f, shown->y - 2.2f, 4.4f, 4.4f}, colour);
            g.setColour(towardsWhite(colour, night, 0.25f).withAlpha(juce::uint8(0xE6)));
            drawGlint(g, shown->y);
        }
    }
}

void Screen::paintSparks(juce::Graphics& g, bool night) const
{
    for (const auto& spark : state.sparks) {
        const float a = juce::jlimit(0.0f, 1.0f, spark.life);
        const juce::Colour colour(spark.colour);
        if (!night) {
            const float d = 4.0f * spark.size;
            g.setColour(plot::withOpacity(colour, 0.25f * a));
            g.fillEllipse(spark.x - 0.5f * d, spark.y - 0.5f * d, d, d);
        }
        const float d = (0.6f + 0.4f * a) * spark.size;
        g.setColour(plot::withOpacity(colour, a));
        g.fillEllipse(spark.x - 0.5f * d, spark.y - 0.5f * d, d, d);
    }
}

// A line with a soft halo by day; fainter as the colour amount falls.
void Screen::glowStroke(juce::Graphics& g, const juce::Path& path, juce::Colour colour, float opacity,
                        float width, bool night) const
{
    if (path.isEmpty() || g.isClipEmpty())
        return;
    const float a = opacity * (0.55f + 0.45f * state.colourAmount);
    if (night) {
        stroker.stroke(g, path, roundStroke(width), plot::withOpacity(colour, a));
        return;
    }
    stroker.strokeUnder(g, path, roundStroke(plot::haloWidths * width), plot::withOpacity(colour, 0.16f * a),
                        roundStroke(width), plot::withOpacity(colour, a));
}

} // namespace zembrik2ui
