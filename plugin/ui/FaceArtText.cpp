// Engraved text on the face: the label font at a given em and tracking in grid units.
#include "ui/FaceArt.h"

namespace zembrik2ui::art {

namespace {

// Builds the label font at 0.9 of the em: plain monospaced, or bold sans-serif for the outfit
// type. Tracking is given in grid units, but JUCE's kerning factor is a fraction of the font
// height, so it is divided by that height (at least 1). For example, em 5.6 gives height 5.04, and
// tracking 1.05 becomes a factor of about 0.208.
juce::Font fontFor(Type type, float em, float tracking)
{
    juce::Font font(juce::Font::getDefaultMonospacedFontName(), em * 0.9f, juce::Font::plain);
    if (type == Type::outfit)
        font = juce::Font(juce::Font::getDefaultSansSerifFontName(), em * 0.9f, juce::Font::bold);
    font.setExtraKerningFactor(tracking / juce::jmax(font.getHeight(), 1.0f));
    return font;
}

} // namespace

float textWidth(const juce::String& text, Type type, float em, float tracking)
{
    const auto font = fontFor(type, em, tracking);
    // The extra kerning also follows the last character, so one tracking step is taken off; the
    // result is clamped at zero so that empty text doesn't give a negative width.
    return juce::jmax(0.0f, font.getStringWidthFloat(text) - tracking);
}

void engrave(juce::Graphics& g, const juce::String& text, Type type, float em, float tracking, Point at,
             Anchor anchor, juce::Colour colour)
{
    if (text.isEmpty())
        return;
    const auto font = fontFor(type, em, tracking);
    const float w = textWidth(text, type, em, tracking);
    float x = at.x;
    if (anchor == Anchor::right)
        x -= w;
    else if (anchor == Anchor::centre)
        x -= 0.5f * w;
    // at.y is taken as the middle of the line, and the baseline sits below it by a share of half
    // the font height that differs between mono and the other type.
    const float baseline = at.y + 0.5f * font.getHeight() * (type == Type::mono ? 0.537f : 0.555f);
    g.setColour(colour);
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText(font, text, x, baseline);
    glyphs.draw(g);
}

void caption(juce::Graphics& g, const juce::String& text, Point at, float rightEdge, const Theme& t)
{
    engrave(g, text, Type::mono, 5.6f, 1.05f, at, Anchor::left, t.caption);
    // The hairline starts 5 units after the caption's measured end and is drawn only while some
    // room is left before rightEdge.
    const float start = at.x + textWidth(text, Type::mono, 5.6f, 1.05f) + 5.0f;
    if (start < rightEdge)
        hairline(g, {start, at.y, rightEdge, at.y}, t);
}

} // namespace zembrik2ui::art
