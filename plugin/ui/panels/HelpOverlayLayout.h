// The arithmetic of the tour overlay, free of any component: the easing of its animations,
// how anchors become highlights and how highlights move between cards, where the card goes,
// and which words of a card's text stand out.
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <vector>

namespace zembrik2ui {

// How far a highlight reaches around its anchor, in design units (times the editor scale).
inline constexpr float tourHighlightMargin = 6.0f;

// The corner of a hole and of its glow, and the glow's widest stroke, in design units
// (times the editor scale).
inline constexpr float tourHoleCorner = 10.0f;
inline constexpr float widestGlowStroke = 14.0f;

// How far the glow around a highlight reaches past its edge, outwards and inwards, in editor
// pixels at an editor scale: the widest stroke is 14 units, centred on the rounded edge, so
// it reaches 7 units out and, at a rounded corner, nearly 8 in; its smoothing a pixel more
// and the rounding to whole pixels another. Outwards no further: at scale 1 the screen's
// highlight then stops its glow's repaints a pixel short of the pads above it, which would
// otherwise all paint again with every pulse, under the dim layer.
struct GlowReach {
    float out, in;
};
inline GlowReach tourGlowReach(float scale) { return {7.0f * scale + 2.0f, 9.0f * scale + 2.0f}; }

// How far a stroke of the glow (its width in design units) reaches: half its width out, and
// in as far as its inner edge goes at a rounded corner (deepest across the corner's
// diagonal), a pixel more for its smoothing. A stroke that stays out of the anchor inside
// the highlight, along the edges and past the corners, reaches no further in than the
// anchor's edge: the narrow strokes' pulses then leave the anchor (a live screen) alone.
GlowReach glowStrokeReach(float scale, float width);

// The glow's strokes around each highlight, widest first: the width in design units and the
// alpha at a pulse (0..1) and a move's progress, which fades the two wide ones in.
struct GlowStroke {
    float width;
    juce::uint8 alpha;
};
std::array<GlowStroke, 3> glowStrokes(float pulse, float transition);

// The pulse at a clock time in seconds: one 2.2-second sine shared by every highlight, 0..1.
float glowPulse(double seconds);

// The width of the widest stroke whose alpha differs between two pulses, 0 when none does:
// the pulse need repaint no further than that stroke reaches.
float widestChangedStroke(float pulseBefore, float pulseAfter, float transition);

// Ease-out cubic: 1 - (1 - u)^3 over 0..1; 0 before, 1 after.
float tourEase(float u);

// Every anchor grown by the margin on every side (a negative size becomes 0), then any two
// highlights that overlap with a positive area merged into their union, in list order,
// until none overlap. Highlights that only touch stay apart.
std::vector<juce::Rectangle<float>> inflateAndMerge(const std::vector<juce::Rectangle<int>>& anchors,
                                                    float margin);

// The highlights part of the way (progress 0..1) from one card's highlights to the next
// card's. Each target starts from its partner when both cards have as many highlights,
// from itself at 60 % size when the previous card pointed nowhere, else from the union of
// the previous highlights.
std::vector<juce::Rectangle<float>> moveHighlights(const std::vector<juce::Rectangle<float>>& from,
                                                   const std::vector<juce::Rectangle<float>>& target,
                                                   float progress);

// Where a card of cardW x cardH goes in a window of width x height so that it hides the
// highlights (the settled ones, not the moving ones) least: below them, else above, right
// or left, always kept 8 px inside the window. Without highlights it sits centred, a
// little above the middle.
juce::Rectangle<float> placeTourCard(float width, float height, float cardW, float cardH,
                                     const std::vector<juce::Rectangle<float>>& highlights, float scale);

// The four bands along a highlight's edges that hold its glow (top, bottom, left, right),
// each reaching the given distances out of and into the highlight. The middle of a large
// highlight lies outside them: the pulsing glow never needs it repainted.
std::array<juce::Rectangle<float>, 4> glowBands(juce::Rectangle<float> highlight, GlowReach reach);

// A word of the card text that is set in the emphasis style: at least two letters, all of
// them upper case (digits and punctuation are not letters).
bool isEmphasisedWord(const juce::String& word);

} // namespace zembrik2ui
