/*
 * Computes the tour overlay's geometry and timing without touching any component: the ease curve,
 * anchors grown and merged into highlights, highlights interpolated between cards, the card's
 * position, the glow's repaint bands and reach, and the glow strokes' alphas at a pulse. Every
 * function is pure and works on values in editor pixels or design units times the scale. The paint
 * code places the card against the merged anchors and draws the glow from glowStrokes fed by
 * glowPulse.
 */
#include "ui/panels/HelpOverlayLayout.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace zembrik2ui {
namespace {

// Strict comparisons: rectangles that only share an edge give false, so touching highlights stay
// apart, and an empty rectangle never overlaps anything.
bool overlapWithArea(const juce::Rectangle<float>& a, const juce::Rectangle<float>& b)
{
    return !a.isEmpty() && !b.isEmpty() && a.getX() < b.getRight() && b.getX() < a.getRight()
           && a.getY() < b.getBottom() && b.getY() < a.getBottom();
}

juce::Rectangle<float> unionOf(const std::vector<juce::Rectangle<float>>& rects)
{
    // Empty when every input is empty, which moveHighlights takes to mean the previous card
    // pointed nowhere.
    juce::Rectangle<float> all;
    for (const auto& r : rects)
        all = all.getUnion(r); // an empty rectangle adds nothing
    return all;
}

juce::Rectangle<float> lerp(const juce::Rectangle<float>& a, const juce::Rectangle<float>& b, float t)
{
    // Each component is blended on its own and t is not clamped; x from 0 to 100 at t 0.25 gives
    // 25.
    return {a.getX() + (b.getX() - a.getX()) * t, a.getY() + (b.getY() - a.getY()) * t,
            a.getWidth() + (b.getWidth() - a.getWidth()) * t, a.getHeight() + (b.getHeight() - a.getHeight()) * t};
}

float overlapArea(const juce::Rectangle<float>& a, const juce::Rectangle<float>& b)
{
    // A disjoint pair gives an empty intersection, so the area is 0.
    const auto common = a.getIntersection(b);
    return common.getWidth() * common.getHeight();
}

} // namespace

float tourEase(float u)
{
    if (u < 0.0f)
        return 0.0f;
    if (u > 1.0f)
        return 1.0f;
    // Halfway in time is 1 - 0.5^3 = 0.875 of the way, so moves start fast and settle gently.
    const float rest = 1.0f - u;
    return 1.0f - rest * rest * rest;
}

std::vector<juce::Rectangle<float>> inflateAndMerge(const std::vector<juce::Rectangle<int>>& anchors, float margin)
{
    std::vector<juce::Rectangle<float>> rects;
    rects.reserve(anchors.size());
    for (const auto& a : anchors)
        rects.emplace_back(static_cast<float>(a.getX()) - margin, static_cast<float>(a.getY()) - margin,
                           std::max(0.0f, static_cast<float>(a.getWidth()) + 2.0f * margin),
                           std::max(0.0f, static_cast<float>(a.getHeight()) + 2.0f * margin));

    // After each merge the scan restarts, since the grown union may now overlap a rectangle
    // earlier in the list; the union keeps the earlier index, and each merge removes one
    // rectangle, so the loop ends.
    for (bool merged = true; merged;) {
        merged = false;
        for (size_t i = 0; i < rects.size() && !merged; ++i)
            for (size_t j = i + 1; j < rects.size() && !merged; ++j)
                if (overlapWithArea(rects[i], rects[j])) {
                    rects[i] = rects[i].getUnion(rects[j]);
                    rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(j));
                    merged = true;
                }
    }
    return rects;
}

std::vector<juce::Rectangle<float>> moveHighlights(const std::vector<juce::Rectangle<float>>& from,
                                                   const std::vector<juce::Rectangle<float>>& target,
                                                   float progress)
{
    const auto fromUnion = unionOf(from);
    std::vector<juce::Rectangle<float>> now;
    now.reserve(target.size());
    for (size_t i = 0; i < target.size(); ++i) {
        const auto& end = target[i];
        // Equal counts pair by index; otherwise, with no previous area, a 100 x 50 target grows
        // out of a 60 x 30 box on the same centre, else every target flies out of the previous
        // union.
        const auto start = from.size() == target.size() ? from[i]
                           : fromUnion.isEmpty()        ? end.withSizeKeepingCentre(end.getWidth() * 0.6f,
                                                                                    end.getHeight() * 0.6f)
                                                        : fromUnion;
        now.push_back(lerp(start, end, progress));
    }
    return now;
}

juce::Rectangle<float> placeTourCard(float width, float height, float cardW, float cardH,
                                     const std::vector<juce::Rectangle<float>>& highlights, float scale)
{
    float x = width / 2.0f - cardW / 2.0f;
    // The default spot: centred across, its middle at 44 % of the height.
    float y = 0.44f * height - cardH / 2.0f;

    if (highlights.empty()) {
        // At least 10 px from the top, and 10 px from the bottom when the window is tall enough; a
        // card taller than that stays pinned at 10 from the top.
        y = y < 10.0f ? 10.0f : std::min(y, std::max(10.0f, height - cardH - 10.0f));
        return {x, y, cardW, cardH};
    }

    const auto all = unionOf(highlights);
    const float gap = 18.0f * scale;
    // Measured against the union grown by half the gap, so a candidate a full gap away overlaps
    // nothing.
    const auto keepClear = all.expanded(gap / 2.0f);
    const auto limitX = [&](float v) { return std::clamp(v, 8.0f, std::max(8.0f, width - 8.0f - cardW)); };
    const auto limitY = [&](float v) { return std::clamp(v, 8.0f, std::max(8.0f, height - 8.0f - cardH)); };

    const float besideY = limitY(all.getCentreY() - cardH / 2.0f);
    const float underX = limitX(all.getCentreX() - cardW / 2.0f);
    const std::array<juce::Point<float>, 4> candidates {{
        {underX, limitY(all.getBottom() + gap)},         // below
        {underX, limitY(all.getY() - gap - cardH)},      // above
        {limitX(all.getRight() + gap), besideY},         // right
        {limitX(all.getX() - gap - cardW), besideY},     // left
    }};

    const auto overlapAt = [&](juce::Point<float> p) { return overlapArea({p.x, p.y, cardW, cardH}, keepClear); };
    // Tried in order below, above, right, left; a later candidate wins only if it hides at least
    // half a pixel less, and the search stops after any candidate that hides nothing.
    auto chosen = candidates[0];
    float chosenOverlap = overlapAt(chosen);
    float lastOverlap = chosenOverlap;
    for (size_t i = 1; i < candidates.size() && lastOverlap > 0.0f; ++i) {
        lastOverlap = overlapAt(candidates[i]);
        if (lastOverlap < chosenOverlap - 0.5f) {
            chosen = candidates[i];
            chosenOverlap = lastOverlap;
        }
    }
    return {chosen.x, chosen.y, cardW, cardH};
}

std::array<juce::Rectangle<float>, 4> glowBands(juce::Rectangle<float> highlight, GlowReach reach)
{
    // At scale 1 the reach is 9 out and 11 in, so a 100 x 40 highlight gives an outer box of 118 x
    // 58 with bands 20 px thick.
    const auto outer = highlight.expanded(reach.out);
    const float band = reach.out + reach.in;
    return {outer.withHeight(band), outer.withTrimmedTop(outer.getHeight() - band), outer.withWidth(band),
            outer.withTrimmedLeft(outer.getWidth() - band)};
}

GlowReach glowStrokeReach(float scale, float width)
{
    constexpr float smoothing = 1.0f;  // the pixel the smoothing of an edge touches
    constexpr float flattening = 0.6f; // how far a corner flattened into lines strays inside its arc
    constexpr float diagonal = juce::MathConstants<float>::sqrt2 / 2.0f;
    const float half = width / 2.0f;
    // Across a corner's diagonal the arc lies tourHoleCorner * (1 - 0.707) inside the box; width
    // 14 gives 2.93 + 4.95 = 7.88, so in is 8.88 at scale 1.
    const float atCorner = tourHoleCorner * (1.0f - diagonal) + half * diagonal;
    const float in = std::max(half, atCorner) * scale + smoothing;

    // Along the edges the stroke stays out of the anchor when half of it and its smoothing fit
    // in the highlight's margin; past a corner, when its inner edge passes outside the
    // anchor's corner.
    const float margin = tourHighlightMargin * scale;
    // Width 1.5 at scale 1: 1.75 <= 6 and 8.65 >= 5.66, so it reaches in only 6; width 14 fails
    // the first test (8 > 6).
    const bool clearOfAnchor = half * scale + smoothing <= margin
                               && (tourHoleCorner - half) * scale - flattening
                                      >= (tourHoleCorner - tourHighlightMargin) * scale / diagonal;
    return {half * scale + smoothing, clearOfAnchor ? std::min(in, margin) : in};
}

std::array<GlowStroke, 3> glowStrokes(float pulse, float transition)
{
    // A fractional alpha as a byte: nearest, halves to even, clamped to 0..FF.
    const auto byte = [](float alpha) -> juce::uint8 {
        // Negative alphas and NaN both give 0.
        if (!(alpha > 0.0f))
            return 0;
        if (alpha >= 1.0f)
            return 255;
        return static_cast<juce::uint8>(std::nearbyint(alpha * 255.0f));
    };
    // Only the two wide strokes fade with the move; the thin one never drops below byte 140 (0.55
    // * 255 rounded).
    return {{{widestGlowStroke, byte(transition * (0.05f + 0.06f * pulse))},
             {6.0f, byte(transition * (0.10f + 0.10f * pulse))},
             {1.5f, byte(0.55f + 0.35f * pulse)}}};
}

float glowPulse(double seconds)
{
    // 0.5 at 0 s, peaks at 1 after 0.55 s, back to 0.5 at 1.1 s.
    return 0.5f + 0.5f * static_cast<float>(std::sin(juce::MathConstants<double>::twoPi * seconds / 2.2));
}

float widestChangedStroke(float pulseBefore, float pulseAfter, float transition)
{
    const auto before = glowStrokes(pulseBefore, transition);
    const auto after = glowStrokes(pulseAfter, transition);
    // Strokes come widest first, so the first differing byte alpha names the widest change; pulses
    // too close to alter any byte give 0.
    for (size_t i = 0; i < after.size(); ++i)
        if (after[i].alpha != before[i].alpha)
            return after[i].width;
    return 0.0f;
}

bool isEmphasisedWord(const juce::String& word)
{
    int letters = 0;
    // Non-letters are skipped and the first lower-case letter rejects the word: "CPU" and "X-Y"
    // pass, "3D" and "A" have only one letter.
    for (auto p = word.getCharPointer(); !p.isEmpty(); ++p) {
        const auto c = *p;
        if (!juce::CharacterFunctions::isLetter(c))
            continue;
        if (!juce::CharacterFunctions::isUpperCase(c))
            return false;
        ++letters;
    }
    return letters >= 2;
}

} // namespace zembrik2ui
