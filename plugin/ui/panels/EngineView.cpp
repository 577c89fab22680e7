/*
 * Draws the waterfall and decides how much of it each new picture repaints. Painting lazily fits a
 * projection from the world box into the view below the caption band, then projects every picture.
 * It then fills each picture's curtain from oldest (farthest) to newest, so nearer curtains hide
 * older waves, leaving out strips the next curtain will cover anyway. The newest sounding picture
 * is lit and glowing, and the older ones are inked fainter with age. The background is cached in
 * an image keyed by pixel placement and night, and the glass goes on last by day. appendFrame
 * compares each new picture and caption text with what is shown to choose between a full repaint,
 * the caption strip, or nothing.
 */
#include "ui/panels/EngineView.h"

#include "processor/Zembrik2Processor.h"
#include "ui/kit/JuceCompat.h"
#include "ui/kit/Label.h"
#include "ui/kit/Palette.h"
#include "ui/kit/PartShown.h"
#include "ui/kit/ScreenStroke.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zembrik2ui {

namespace {

// The world the waterfall lives in: x across, y up (the wave's amplitude), z into the screen,
// tilted by 30 degrees and seen from a distance of 1100.
constexpr float worldHalfWidth = 210.0f;
// Depth runs from +150 for the oldest picture to -150 for the newest, so the newest lies nearest
// the viewer.
constexpr float worldHalfDepth = 150.0f;
constexpr float waveHeight = 50.0f;
// Lies below the lowest wave (-waveHeight), so every curtain's floor sits under its trough.
constexpr float curtainFloor = -55.0f;
constexpr float viewDistance = 1100.0f;
// cos 30° and sin 30°, the tilt about the x axis.
constexpr float tiltCos = 0.8660254f;
constexpr float tiltSin = 0.5f;

// The caption band above the picture and the margins around it, in pixels.
constexpr float captionBand = 50.0f;
constexpr float marginY = 18.0f;
constexpr float marginX = 46.0f;

constexpr float cornerRadius = 14.0f;
// The same threshold as the level at which EngineFrame calls a picture sound.
constexpr float soundLevel = 0.0001f;

// Tilts the point by 30° about x, then divides by depth for perspective, with screen y pointing
// down. For example, (0, 0, 150) gives f = 1100 / (1100 + 129.9) ≈ 0.894 and plane y ≈ -67, so
// farther pictures sit higher on screen.
juce::Point<float> toPlane(float x, float y, float z)
{
    const float f = viewDistance / (viewDistance + tiltCos * z - tiltSin * y);
    return {f * x, -(tiltCos * y + tiltSin * z) * f};
}

struct Colours {
    bool night;
    juce::Colour ink, accent;
};

Colours colours()
{
    const bool night = nightFlag();
    return {night, night ? juce::Colour(0xff141414) : juce::Colour(0xffffffff),
            night ? palette(true)[2] : juce::Colour(0xffffffff)};
}

const juce::Colour paper = ThemeColours[13];

const char* const noteNames[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};

// A curtain's undrawn strips: how wide, and how far they keep from the next curtain's edges
// (more than its smoothing reaches).
constexpr int stripWidth = 8;
constexpr float stripMargin = 2.0f;

// Index 0 gives z = +150 (back), and index count−1 gives -150 (front). A single picture sits at
// the back.
float depthOf(int index, int count)
{
    const float r = static_cast<float>(index) / static_cast<float>(std::max(count - 1, 1));
    return (0.5f - r) * 2.0f * worldHalfDepth;
}

} // namespace

// Screen y grows downward, so the strip's top comes from the wave's largest y over it. For
// example, a floorY of 300.4 gives a bottom of 301, and strips are made only if the next floor
// lies at y 302 or lower. Strips are whole 8-unit cells from first. Pixels left over at the right
// edge, and cells no wave segment reaches, get no strip.
void coveredStrips(const ProjectedFrame& next, float floorY, std::vector<juce::Rectangle<int>>& strips)
{
    strips.clear();
    const auto wave = next.wave;
    if (wave.size() < 2)
        return;
    // The next curtain's inside, away from its sides and floor.
    const float left = std::max(next.floorLeft.x, wave.front().x) + stripMargin;
    const float right = std::min(next.floorRight.x, wave.back().x) - stripMargin;
    // The strips reach down through the row that holds the floor; the next floor lies lower.
    const int bottom = static_cast<int>(std::floor(floorY)) + 1;
    if (static_cast<float>(bottom) + 1.0f > next.floorLeft.y)
        return;
    const int first = static_cast<int>(std::ceil(left));
    // Integer division drops a partial cell at the right.
    const int count = (static_cast<int>(std::floor(right)) - first) / stripWidth;
    if (count <= 0)
        return;

    // The lowest the next wave comes over each strip, widened by a unit to either side.
    std::vector<float> lowest(static_cast<size_t>(count), std::numeric_limits<float>::lowest());
    for (size_t j = 1; j < wave.size(); ++j) {
        const auto a = wave[j - 1], b = wave[j];
        const float from = std::min(a.x, b.x) - 1.0f - static_cast<float>(first);
        const float to = std::max(a.x, b.x) + 1.0f - static_cast<float>(first);
        // Marks every cell that the segment's widened x range touches.
        const int k0 = std::max(0, static_cast<int>(std::floor(from / stripWidth)));
        const int k1 = std::min(count - 1, static_cast<int>(std::floor(to / stripWidth)));
        for (int k = k0; k <= k1; ++k)
            lowest[static_cast<size_t>(k)] = std::max(lowest[static_cast<size_t>(k)], std::max(a.y, b.y));
    }
    for (int k = 0; k < count; ++k) {
        const float below = lowest[static_cast<size_t>(k)];
        if (below == std::numeric_limits<float>::lowest())
            continue;
        // A strip starts stripMargin below the wave's lowest point and is kept only if it still
        // ends above its bottom.
        const int top = static_cast<int>(std::ceil(below + stripMargin));
        if (top < bottom)
            strips.push_back({first + k * stripWidth, top, stripWidth, bottom - top});
    }
}

// Starts with a full set of silent pictures, so the waterfall is drawn from the first paint.
EngineView::EngineView(zembrik2::Zembrik2Processor& p) : processor(p)
{
    reset();
}

void EngineView::reset()
{
    frames.assign(framesKept, EngineFrame{});
    // Counts the silent pictures as one run already, so the next silent appendFrame makes 45,
    // above framesKept, and repaints nothing of the picture.
    sameFrames = framesKept;
    halfCycleChoice = -1;
    levelDb = -100.0f;
    silent = true;
}

// The comparison is exact, on level and all 256 drawn values.
juce::Rectangle<int> EngineView::appendFrame(EngineFrame frame)
{
    const bool same = !frames.empty() && frames.back().level == frame.level && frames.back().wave == frame.wave;
    sameFrames = same ? sameFrames + 1 : 1;
    frames.push_back(std::move(frame));
    while (frames.size() > framesKept)
        frames.pop_front();
    silent = std::none_of(frames.begin(), frames.end(), [](const EngineFrame& f) { return f.level > soundLevel; });

    // The pictures in view were all this one before it came, and still are.
    const bool pictureKept = sameFrames > framesKept;
    // The caption text is rebuilt on every append so that a change of sound name or status alone
    // repaints just the caption strip.
    auto captions = juce::String(processor.currentSound().name) + "\n" + statusText();
    const bool captionsKept = captions == shownCaptions;
    shownCaptions = std::move(captions);
    if (!pictureKept)
        return getLocalBounds();
    // An empty rectangle tells the caller nothing needs repainting.
    return captionsKept ? juce::Rectangle<int>() : captionArea();
}

juce::Rectangle<int> EngineView::captionArea() const
{
    return {0, 10, getWidth(), 36}; // the name at y 22 and the status line at y 38
}

void EngineView::resized()
{
    // Only marks the projection stale. paint refits it before drawing.
    projectionValid = false;
}

juce::Point<float> EngineView::project(float x, float y, float z) const
{
    return (toPlane(x, y, z) - projectionOffset) * projectionScale + projectionCentre;
}

// Projects the eight corners of the world box and scales uniformly so their bounding box fits the
// area left after the caption band and margins, centred there. For example, a 600×400 view leaves
// 508 × 314 units. A view too small for the margins gives scale 0.
void EngineView::fitProjection()
{
    std::vector<juce::Point<float>> corners;
    for (float x : {-worldHalfWidth, worldHalfWidth})
        for (float y : {-waveHeight, waveHeight})
            for (float z : {-worldHalfDepth, worldHalfDepth})
                corners.push_back(toPlane(x, y, z));
    const auto box = juce::Rectangle<float>::findAreaContainingPoints(corners.data(), static_cast<int>(corners.size()));
    const auto w = static_cast<float>(getWidth()), h = static_cast<float>(getHeight());
    const float aw = std::max(w - 2.0f * marginX, 0.0f);
    const float ah = std::max(std::max(h - captionBand, 0.0f) - 2.0f * marginY, 0.0f);
    projectionScale = std::min(aw / box.getWidth(), ah / box.getHeight());
    projectionOffset = box.getCentre();
    projectionCentre = {w / 2.0f, captionBand + marginY + ah / 2.0f};
    projectionValid = true;
}

// Runs every paint, because the curtain of each picture needs the next picture's shape.
void EngineView::projectFrames()
{
    const size_t n = frames.size();
    projected.resize(n * (framePoints + 1));
    floors.resize(n * 2);
    for (size_t i = 0; i < n; ++i) {
        const float z = depthOf(static_cast<int>(i), static_cast<int>(n));
        const auto& wave = frames[i].wave;
        // Point 256 repeats wave[0] at the right edge (x = +210), so the curve spans one full
        // cycle from end to end.
        for (int j = 0; j <= framePoints; ++j) {
            const float x = (2.0f * static_cast<float>(j) / framePoints - 1.0f) * worldHalfWidth;
            const float y = waveHeight * wave[static_cast<size_t>(j % framePoints)];
            projected[i * (framePoints + 1) + static_cast<size_t>(j)] = project(x, y, z);
        }
        floors[i * 2] = project(-worldHalfWidth, curtainFloor, z);
        floors[i * 2 + 1] = project(worldHalfWidth, curtainFloor, z);
    }
}

// The span points into projected, so it is valid only until the next projectFrames resizes that
// vector. index must be below the frame count of that pass.
ProjectedFrame EngineView::frameShape(int index) const
{
    const auto i = static_cast<size_t>(index);
    return {floors[i * 2], floors[i * 2 + 1],
            std::span<const juce::Point<float>>(projected).subspan(i * (framePoints + 1), framePoints + 1)};
}

// For example, lastNote 60 reads "C4", since 60 % 12 is 0 and 60 / 12 − 1 is 4. Frequencies of 100
// Hz or more are rounded to whole hertz, and lower ones keep one decimal, so 55 Hz reads "55.0". A
// negative lastNote leaves out the note and frequency.
juce::String EngineView::statusText() const
{
    if (frames.empty() || frames.back().level == 0.0f)
        return "SILENT   PLAY A CHORD";
    juce::String text;
    if (lastNote >= 0) {
        text << noteNames[lastNote % 12] << (lastNote / 12 - 1) << "  "
             << (lastFrequency >= 100.0f ? juce::String(juce::roundToInt(lastFrequency))
                                         : juce::String(lastFrequency, 1))
             << " HZ   ";
    }
    text << (cyclesShown == 2 ? "TWO CYCLES OF THE LOWEST VOICE + SUB   " : "ONE CYCLE OF THE LOWEST VOICE   ");
    text << juce::roundToInt(levelDb) << " DB";
    return text;
}

// Redraws the cached background only when the pixel placement or night changes, or when no image
// exists yet.
void EngineView::refreshBackground(const PixelPlacement& placement, bool night)
{
    if (placement == stillPixels && night == stillNight && background.isValid())
        return;
    stillPixels = placement;
    stillNight = night;

    background = juce::Image(juce::Image::ARGB, placement.size.getWidth(), placement.size.getHeight(), false);
    {
        juce::Graphics still(background);
        still.addTransform(placement.toPicture());
        if (night)
            still.setColour(paper);
        else
            still.setGradientFill(waveGradient(getLocalBounds().toFloat()));
        // Every pixel whole, also where the view's edge falls inside it: the corners' clip
        // shapes the edge when it is laid.
        still.fillRect(placement.size.toFloat().transformedBy(placement.fromPicture()));
    }
}

void EngineView::paint(juce::Graphics& g)
{
    // Fits after a resize, or on the first paint, since resized only clears the flag.
    if (!projectionValid)
        fitProjection();
    const Colours c = colours();
    const auto placement = placementOf(*this, g);
    refreshBackground(placement, c.night);
    const auto bounds = getLocalBounds().toFloat();
    const float w = bounds.getWidth();

    // Only the background and the glass reach the rounded corners; the waterfall and the
    // captions keep their margins, so they are drawn without that costlier clip.
    juce::Path corners;
    corners.addRoundedRectangle(bounds, cornerRadius);
    {
        juce::Graphics::ScopedSaveState rounded(g);
        g.reduceClipRegion(corners);
        g.setOpacity(1.0f);
        drawPictureShown(g, placement, background, {}, placement.size);
    }

    const int n = static_cast<int>(frames.size());
    projectFrames();
    const juce::PathStrokeType::JointStyle curved = juce::PathStrokeType::curved;
    const juce::PathStrokeType::EndCapStyle rounded = juce::PathStrokeType::rounded;
    // Oldest first, so each nearer curtain is filled over the waves behind it.
    for (int i = 0; i < n; ++i) {
        const auto& frame = frames[static_cast<size_t>(i)];
        const float r = static_cast<float>(i) / static_cast<float>(std::max(n - 1, 1));
        const auto shape = frameShape(i);

        juce::Path wave, curtain;
        curtain.startNewSubPath(shape.floorLeft);
        for (size_t j = 0; j < shape.wave.size(); ++j) {
            if (j == 0)
                wave.startNewSubPath(shape.wave[j]);
            else
                wave.lineTo(shape.wave[j]);
            curtain.lineTo(shape.wave[j]);
        }
        curtain.lineTo(shape.floorRight);
        // Each picture hides what lies behind it, under a curtain of the background. Where the
        // next picture's curtain will cover it all again, its floor is raised in whole-unit
        // steps, which change no pixel outside those strips.
        if (i + 1 < n) {
            // The curtain path ends at floorRight, so the strips are walked from right to left,
            // and each step goes up a strip's right side, across its top, and down to the floor.
            // Strips that touch share a side, so the path steps from one straight to the next
            // without returning to the floor.
            coveredStrips(frameShape(i + 1), shape.floorLeft.y, strips);
            const float floorY = shape.floorLeft.y;
            // The maximum int marks that no strip has been drawn yet.
            int previousLeft = std::numeric_limits<int>::max();
            for (auto strip = strips.rbegin(); strip != strips.rend(); ++strip) {
                if (strip->getRight() != previousLeft) { // a step up from the floor, else from the last strip
                    if (previousLeft != std::numeric_limits<int>::max())
                        curtain.lineTo(static_cast<float>(previousLeft), floorY);
                    curtain.lineTo(static_cast<float>(strip->getRight()), floorY);
                }
                curtain.lineTo(static_cast<float>(strip->getRight()), static_cast<float>(strip->getY()));
                curtain.lineTo(static_cast<float>(strip->getX()), static_cast<float>(strip->getY()));
                previousLeft = strip->getX();
            }
            if (previousLeft != std::numeric_limits<int>::max())
                curtain.lineTo(static_cast<float>(previousLeft), floorY);
        }
        curtain.closeSubPath();
        if (c.night)
            g.setColour(paper);
        else
            g.setGradientFill(waveGradient(bounds));
        g.fillPath(curtain);

        // The newest picture also gets the dashed zero line at the front. When it has sound, it
        // gets an accent glow fill and two accent strokes, and the continue skips the ink stroke
        // that older pictures get.
        if (i == n - 1) {
            const float dashes[] = {2.0f, 3.0f};
            g.setColour(c.ink.withAlpha(static_cast<juce::uint8>(0x29)));
            g.drawDashedLine({project(-worldHalfWidth, 0.0f, -worldHalfDepth), project(worldHalfWidth, 0.0f, -worldHalfDepth)},
                             dashes, 2, 0.6f);
            if (frame.level > 0.0f) {
                g.setGradientFill({c.accent.withAlpha(static_cast<juce::uint8>(c.night ? 0x21 : 0x38)),
                                   project(0.0f, 45.0f, -worldHalfDepth), c.accent.withAlpha(static_cast<juce::uint8>(0)),
                                   project(0.0f, curtainFloor, -worldHalfDepth), false});
                g.fillPath(curtain);
                stroker.stroke(g, wave, juce::PathStrokeType(4.5f, curved, rounded),
                               c.accent.withAlpha(static_cast<juce::uint8>(c.night ? 0x1f : 0x2e)));
                stroker.stroke(g, wave, juce::PathStrokeType(1.6f, curved, rounded), c.accent);
                continue;
            }
        }

        // r runs from 0 (oldest) to 1 (newest). For example, r = 0.5 gives 0.5^1.6 × 0.72 + 0.1 ≈
        // 0.34, which is alpha 86, and a silent picture scales that by 0.55. Stroke width grows
        // from 0.55 to 1.1 with r.
        const float a = (std::pow(r, 1.6f) * 0.72f + 0.1f) * (frame.level > 0.0f ? 1.0f : 0.55f);
        const int alpha = a <= 0.0f ? 0 : a >= 1.0f ? 255 : juce::roundToInt(255.0f * a);
        stroker.stroke(g, wave, juce::PathStrokeType(0.55f + 0.55f * r, curved, rounded),
                       c.ink.withAlpha(static_cast<juce::uint8>(alpha)));
    }

    const auto inkAlpha = [&c](int alpha) { return c.ink.withAlpha(static_cast<juce::uint8>(alpha)); };
    drawLabel(g, "NOW", true, 6.0f, 1.3f, project(worldHalfWidth, 0.0f, -worldHalfDepth) + juce::Point<float>(9.0f, 0.0f),
              0, inkAlpha(0x73));
    // The age of the back picture: 44 / 30 is shown as "-1.5 S".
    drawLabel(g, "-" + juce::String(static_cast<double>(framesKept) / framesPerSecond, 1) + " S", true, 6.0f, 1.3f,
              project(worldHalfWidth, 0.0f, worldHalfDepth) + juce::Point<float>(9.0f, 0.0f), 0, inkAlpha(0x47));
    drawLabel(g, juce::String(processor.currentSound().name).toUpperCase(), true, 10.0f, 1.2f, {20.0f, 22.0f}, 0,
              inkAlpha(0xeb));
    const bool sounds = !frames.empty() && frames.back().level > 0.0f;
    drawLabel(g, statusText(), true, 7.0f, 1.15f, {20.0f, 38.0f}, 0, inkAlpha(sounds ? 0x8c : 0x66));

    const juce::String title = "WAVE 3D";
    drawLabel(g, title, true, 7.0f, 1.3f, {w - 20.0f, 22.0f}, 2, c.accent);
    // Places the status dot 8.5 units left of the title's measured text, so it follows the title's
    // width.
    const float dotLeft = w - 20.0f - compat::stringWidth(labelFont(true, 7.0f, 1.3f), title) - 8.5f;
    const juce::Point<float> dot(dotLeft + 2.5f, 22.0f);
    if (sounds) {
        g.setGradientFill({c.accent.withAlpha(static_cast<juce::uint8>(0x59)), dot,
                           c.accent.withAlpha(static_cast<juce::uint8>(0)), dot.translated(7.0f, 0.0f), true});
        g.fillEllipse(juce::Rectangle<float>(15.0f, 15.0f).withCentre(dot));
        g.setColour(c.accent);
    } else {
        g.setColour(inkAlpha(0x2e));
    }
    g.fillEllipse(juce::Rectangle<float>(5.0f, 5.0f).withCentre(dot));

    // The glass lies over the view by day; at night the view is paper.
    if (!c.night) {
        // This clip is not restored, since nothing is drawn after the glass.
        g.reduceClipRegion(corners);
        glass.draw(g, placement, getBounds().toFloat(), 1.0f);
    }
}

} // namespace zembrik2ui
