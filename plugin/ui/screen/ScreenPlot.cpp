/*
 * Works out the chord screen's plot from a ScreenState without drawing anything. It maps history
 * positions, note times and pitches to design-grid x and y, and picks each voice's colour and the
 * order voices are drawn in. It also builds trail segments, finds where two loud voices' pitches
 * cross, and lists the rows a paint touches. Every function only reads the state;
 * buildTrailSegment refills a TrailSegment the caller owns. inkBands takes the Stars from
 * findCrossingStars and calls noteLine itself, so its bands follow the same geometry.
 */
#include "ui/screen/ScreenPlot.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zembrik2ui::plot {

namespace {

constexpr float audibleLevel = 0.02f;  // a voice counts as sounding above this
constexpr float drawnLevel = 0.01f;    // trail points below this are gaps
constexpr float crossingLevel = 0.05f; // both voices must be this loud for a star
constexpr float fadedPart = 0.3f;      // the oldest part of the history that fades in

float clamp01(float v) { return juce::jlimit(0.0f, 1.0f, v); }

// How strongly the oldest part of the history shows at position p.
float ageFade(float position)
{
    // The fade covers only the oldest 30% of the history, which is 126 positions. For position 63,
    // t = 63 / 420 / 0.3 = 0.5, smootherStep gives 0.5 and the strength is 0.35 + 0.325 = 0.675.
    // Positions from 126 on get 1.
    const float t = std::min(1.0f, position / float(ScreenState::columns) / fadedPart);
    return 0.35f + 0.65f * smootherStep(t);
}

} // namespace

// Position 0 lands on 41 and position 419 on 41 + 1.0906922 * 419 ≈ 498, which is nowX, so the
// whole history spans the plot.
float positionX(float position) { return oldestX + positionStep * position; }

// windowSeconds * unitsPerSecond ≈ 457, so a time windowSeconds before now lands on oldestX; later
// times lie right of it and earlier ones lie left of it, off the plot.
float timeX(double seconds, double now) { return float(double(nowX) - unitsPerSecond * (now - seconds)); }

// low maps to bottomY and high maps to 44; high must differ from low. With the default range
// 50..86, pitch 68 gives 281 - 237 * 18 / 36 = 162.5.
float pitchY(float pitch, float low, float high) { return bottomY - pitchSpan * (pitch - low) / (high - low); }

// Rises from 0 at t = 0 to 1 at t = 1 with flat ends; input outside 0..1 is not clamped here, so
// callers clamp first.
float smootherStep(float t) { return t * t * t * (t * (6.0f * t - 15.0f) + 10.0f); }

juce::Colour withOpacity(juce::Colour colour, float a)
{
    // The ends are pinned so that out-of-range opacity cannot wrap the byte; a = 0.25 gives 64.
    const auto alpha = a <= 0.0f ? 0 : a >= 1.0f ? 255 : juce::roundToInt(255.0f * a);
    return colour.withAlpha(static_cast<juce::uint8>(alpha));
}

juce::Colour voiceColour(int voice, bool night, float colourAmount)
{
    static constexpr std::array<juce::uint32, 8> day{0xFFFFF3F8, 0xFFF2F7FF, 0xFFF2FBF2, 0xFFFFF3EE,
                                                     0xFFFFFFFF, 0xFFFFF8EE, 0xFFF7F3FF, 0xFFEFFBF8};
    static constexpr std::array<juce::uint32, 8> dark{0xFFE284A8, 0xFF7EB0E5, 0xFF6FC56F, 0xFFDD6700,
                                                      0xFFD9A52E, 0xFF3A3A3A, 0xFF9670D2, 0xFF28A096};
    // The low three bits wrap any voice number onto the eight entries.
    const auto index = static_cast<size_t>(voice & 7);
    juce::Colour c(night ? dark[index] : day[index]);
    // Near full colour the table colour is returned untouched; otherwise saturation scales down
    // and the colour blends toward grey by up to 60% at amount 0.
    if (colourAmount < 0.999f)
        c = c.withMultipliedSaturation(colourAmount)
                .interpolatedWith(juce::Colour(night ? 0xFF8A8A8Au : 0xFFB4B4B4u), (1.0f - colourAmount) * 0.6f);
    return c;
}

bool isSecondMark(uint64_t columnCount, int position)
{
    // k is the value columnCount had when this position's column was newest: position 419 gives
    // columnCount itself, and each older step subtracts one. With columnCount 125, position 414
    // gives k = 120, which is a mark. Columns from before the first advance give k <= 0 and get no
    // mark.
    const int64_t k = int64_t(columnCount) - (ScreenState::columns - 1 - position);
    return k >= 1 && k % 60 == 0;
}

std::array<int, ScreenState::voices> drawingOrder(const ScreenState& state)
{
    const auto newest = static_cast<size_t>(state.newestColumn);
    // The strict comparison keeps the lower voice on equal pitches; with no audible voice, top
    // stays -1 and the order is plain 0..7.
    int top = -1;
    for (int v = 0; v < ScreenState::voices; ++v) {
        const auto voice = static_cast<size_t>(v);
        if (state.levelHistory[voice][newest] > audibleLevel
            && (top < 0 || state.pitchHistory[voice][newest] > state.pitchHistory[static_cast<size_t>(top)][newest]))
            top = v;
    }
    std::array<int, ScreenState::voices> order{};
    size_t n = 0;
    for (int v = 0; v < ScreenState::voices; ++v)
        if (v != top)
            order[n++] = v;
    // The other seven keep index order, and the top voice fills the last slot so it is drawn over
    // the rest.
    if (top >= 0)
        order[n] = top;
    return order;
}

void buildTrailSegment(const ScreenState& state, int voice, int first, int last, TrailSegment& out)
{
    // The object is reused across segments, so every accumulator is reset before filling.
    out.centre.clear();
    out.lower.clear();
    out.upper.clear();
    out.lines = 0;
    out.levelSum = 0.0f;
    out.largestValue = 0.0f;

    const auto v = static_cast<size_t>(voice);
    const auto& pitch = state.pitchHistory[v];
    const auto& level = state.levelHistory[v];
    const auto& value = state.valueHistory[v];
    const auto& stateWord = state.stateHistory[v];
    // The phase follows the record time, and the per-voice offset keeps voices from shimmering in
    // step.
    const float shimmerPhase = float(2.4 * state.lastRecordTime) + 1.7f * float(voice);

    bool startNew = true;
    for (int i = first; i <= last; ++i) {
        const auto column = static_cast<size_t>(state.columnAt(i));
        // previous is the ring slot before column, wrapping from 0 to 419.
        const auto previous = column == 0 ? size_t(ScreenState::columns - 1) : column - 1;
        // A quiet column breaks the trail, and the next drawn column opens a new piece.
        if (level[column] < drawnLevel) {
            startNew = true;
            continue;
        }
        // A changed state word breaks the trail so that two states are never joined by a line.
        if (stateWord[column] != stateWord[previous])
            startNew = true;

        const float x = positionX(float(i));
        const float y = pitchY(pitch[column], state.pitchLow, state.pitchHigh);
        // The ribbon's half width is 0.3 of the value, scaled between 0.44 and 1.0 by a sine that
        // travels along the positions.
        const float h = value[column] * 0.3f * (0.72f + 0.28f * std::sin(shimmerPhase - 0.11f * float(i)));
        // A piece's first point only moves the pen, so lines counts drawn line pieces, and
        // isolated points leave it 0.
        if (startNew) {
            out.centre.startNewSubPath(x, y);
            out.lower.startNewPiece({x, y - h});
            out.upper.startNewPiece({x, y + h});
            startNew = false;
        } else {
            out.centre.lineTo(x, y);
            out.lower.lineTo({x, y - h});
            out.upper.lineTo({x, y + h});
            ++out.lines;
        }
        out.levelSum += level[column];
        out.largestValue = std::max(out.largestValue, value[column]);
    }

    // n counts every position from first to last, gaps included, so gaps dim the segment. A
    // segment with all levels at 0.4 past the faded part gets 0.4 * 0.85 + 0.15 = 0.49.
    const float n = float(std::max(last - first, 0) + 1);
    out.opacity = clamp01((out.levelSum * 0.85f / n + 0.15f) * ageFade(float(first)));
}

Stars findCrossingStars(const ScreenState& state)
{
    // The pitches of each voice where it is loud enough to cross: a voice never this loud
    // crosses nothing, and two voices whose pitches there lie apart never cross each other
    // (held notes of a chord), so their histories need no walk.
    struct Span {
        // Each span starts inverted at infinity, so a voice that is never loud fails every overlap
        // test below.
        float lowest = std::numeric_limits<float>::infinity(), highest = -lowest;
    };
    std::array<Span, ScreenState::voices> loud{};
    for (size_t v = 0; v < loud.size(); ++v)
        for (size_t column = 0; column < size_t(ScreenState::columns); ++column)
            if (state.levelHistory[v][column] >= crossingLevel) {
                loud[v].lowest = std::min(loud[v].lowest, state.pitchHistory[v][column]);
                loud[v].highest = std::max(loud[v].highest, state.pitchHistory[v][column]);
            }

    Stars stars;
    for (int a = 0; a < ScreenState::voices; ++a)
        for (int b = a + 1; b < ScreenState::voices; ++b) {
            const auto& spanA = loud[static_cast<size_t>(a)];
            const auto& spanB = loud[static_cast<size_t>(b)];
            // Only pairs whose loud pitch ranges overlap strictly are walked.
            if (!(spanA.lowest < spanB.highest && spanB.lowest < spanA.highest))
                continue;
            const auto& pa = state.pitchHistory[static_cast<size_t>(a)];
            const auto& pb = state.pitchHistory[static_cast<size_t>(b)];
            const auto& la = state.levelHistory[static_cast<size_t>(a)];
            const auto& lb = state.levelHistory[static_cast<size_t>(b)];
            const auto& sa = state.stateHistory[static_cast<size_t>(a)];
            const auto& sb = state.stateHistory[static_cast<size_t>(b)];
            for (int i = 1; i < ScreenState::columns; ++i) {
                const auto c = static_cast<size_t>(state.columnAt(i));
                const auto p = static_cast<size_t>(state.columnAt(i - 1));
                // Both voices must be loud at both ends of the step.
                if (la[c] < crossingLevel || la[p] < crossingLevel || lb[c] < crossingLevel || lb[p] < crossingLevel)
                    continue;
                // A state change in either voice across the step is not a crossing.
                if (sa[c] != sa[p] || sb[c] != sb[p])
                    continue;
                const float d0 = pa[p] - pb[p];
                const float d1 = pa[c] - pb[c];
                // The pitch difference must change sign; a step that only touches zero gives a
                // product of 0 and is skipped.
                if (!(d0 * d1 < 0.0f))
                    continue;
                // At 40 stars the search stops, so later positions and higher voice pairs get
                // none.
                if (stars.count == maxStars)
                    return stars;
                // f is where the difference reaches zero along the step: d0 = 2 and d1 = -1 give f
                // = 2/3.
                const float f = d0 / (d0 - d1);
                const float crossingPitch = pa[p] + (pa[c] - pa[p]) * f;
                stars.items[static_cast<size_t>(stars.count++)] = {
                    positionX(float(i - 1) + f), pitchY(crossingPitch, state.pitchLow, state.pitchHigh),
                    ageFade(float(i))};
            }
        }
    return stars;
}

namespace {

// How far the plot's marks reach above and below the point they are drawn for, in units.
constexpr float haloReach = 0.5f * haloWidths * trailWidth;
constexpr float ribbonEdgeReach = 3.5f * ribbonEdgeWidth; // its half width and its mitred corner
constexpr float headAbove = 6.0f, headBelow = 7.2f;       // the glint's squares, their lines included
constexpr float noteReach = 0.5f * haloWidths * noteWidth;
constexpr float starReach = 7.25f;               // the ring around a star
constexpr float sparkReach = 2.0f;               // in sizes: the day's halo

// A band across the plot over rows top..bottom, with a pixel more on each side for the
// antialiased edge; all of the plot when the rows are not finite.
juce::Rectangle<int> plotBand(float top, float bottom)
{
    // Non-finite rows give the whole plot.
    if (!std::isfinite(top) || !std::isfinite(bottom))
        return clip;
    // The band is widened one row each way and clamped to the clip. Rows 100.4..110.2 give
    // 99..112, a height of 13, and a band wholly outside the clip comes back empty.
    const float first = std::max(std::floor(top) - 1.0f, float(clip.getY()));
    const float last = std::min(std::ceil(bottom) + 1.0f, float(clip.getBottom()));
    if (first >= last)
        return {};
    return {clip.getX(), int(first), clip.getWidth(), int(last - first)};
}

} // namespace

juce::RectangleList<int> inkBands(const ScreenState& state, const Stars& stars)
{
    juce::RectangleList<int> bands;
    // A head's glint reaches 6 units above its point and 7.2 below.
    const auto head = [&](float y) { bands.add(plotBand(y - headAbove, y + headBelow)); };

    // In note mode the bands cover note lines and the heads of sounding notes; trails and stars
    // are skipped.
    if (state.noteMode) {
        for (const auto& event : state.noteEvents)
            if (const auto shown = noteLine(event, state)) {
                bands.add(plotBand(shown->y - noteReach, shown->y + noteReach));
                if (shown->sounding)
                    head(shown->y);
            }
    } else {
        const auto newest = static_cast<size_t>(state.newestColumn);
        for (size_t v = 0; v < size_t(ScreenState::voices); ++v) {
            // Only drawn columns count, tracked in y, with the widest ribbon value.
            float lowest = std::numeric_limits<float>::infinity(), highest = -lowest, widest = 0.0f;
            for (size_t column = 0; column < size_t(ScreenState::columns); ++column)
                if (state.levelHistory[v][column] >= drawnLevel) {
                    const float y = pitchY(state.pitchHistory[v][column], state.pitchLow, state.pitchHigh);
                    lowest = std::min(lowest, y);
                    highest = std::max(highest, y);
                    widest = std::max(widest, std::abs(state.valueHistory[v][column]));
                }
            // An inverted range means no column of this voice is drawn.
            if (lowest <= highest) {
                // The reach uses the same 0.3 factor as the ribbon. Widest 10 gives 3 + 3.15 =
                // 6.15, beating the halo's 2.85.
                const float reach = std::max(haloReach, 0.3f * widest + ribbonEdgeReach);
                bands.add(plotBand(lowest - reach, highest + reach));
            }
            // The threshold matches drawingOrder's audible test.
            if (state.levelHistory[v][newest] > audibleLevel)
                head(pitchY(state.pitchHistory[v][newest], state.pitchLow, state.pitchHigh));
        }
        for (int n = 0; n < stars.count; ++n) {
            const float y = stars.items[static_cast<size_t>(n)].y;
            bands.add(plotBand(y - starReach, y + starReach));
        }
    }
    // Sparks count in both modes; a negative size still gives a band.
    for (const auto& spark : state.sparks)
        bands.add(plotBand(spark.y - sparkReach * std::abs(spark.size), spark.y + sparkReach * std::abs(spark.size)));
    // Merging overlapping bands leaves fewer rectangles to repaint.
    bands.consolidate();
    return bands;
}

std::optional<NoteLine> noteLine(const NoteEvent& event, const ScreenState& state)
{
    const bool sounding = event.end < 0.0;
    // An ended note whose end lies before the window is dropped.
    if (!sounding && event.end < state.now - windowSeconds)
        return std::nullopt;
    // An untouched slot keeps its defaults: a start of 0, a negative end and pitch 0.
    if (sounding && event.start <= 0.0 && event.pitch == 0.0f)
        return std::nullopt; // a slot that never held a note

    // A note that began before the window starts at the left edge.
    const float x0 = std::max(timeX(event.start, state.now), oldestX);
    float x1 = nowX;
    float k = 1.0f;
    if (!sounding) {
        x1 = timeX(event.end, state.now);
        // Ended notes show at 85% opacity.
        k = 0.85f;
        if (x1 < oldestX)
            return std::nullopt;
    }
    // u stays at 1 until the start is 78% of the window old, then falls to 0 at the edge. An age
    // of 0.89 windows gives u = 0.5 and an opacity of 0.5 times k.
    const float u = clamp01(float((1.0 - (state.now - event.start) / windowSeconds) / 0.22));
    // The line is at least 2 units long, so a note that has only just started still shows.
    return NoteLine{x0, std::max(x0 + 2.0f, x1), pitchY(event.pitch, state.pitchLow, state.pitchHigh),
                    clamp01(k * smootherStep(u)), sounding};
}

} // namespace zembrik2ui::plot
