/*
 * Draws the face's captions. labelFont turns a design size and spacing into a font, and drawLabel
 * measures the text in that font, shifts it to its anchor and lays it as glyphs on a baseline
 * found from the point.
 */
#include "ui/kit/Label.h"

#include "ui/kit/Fonts.h"
#include "ui/kit/JuceCompat.h"

#include <algorithm>

namespace zembrik2ui {

juce::Font labelFont(bool mono, float size, float spacing)
{
    const bool small = size <= 12.0f;
    const float s = small ? 1.28f * size : size;
    const float sp = small ? (spacing - 1.0f) * 0.45f + 1.0f : spacing;
    const auto font = compat::fontFor(labelTypeface(mono), s).withPointHeight(0.7071f * s);
    // The factor is divided by the font's height, so the extra space per letter is s * (sp - 1) *
    // 0.25 pixels. Size 10 with spacing 1.2 gives s 12.8, sp 1.09 and about 0.29 px. The max keeps
    // a zero height from dividing by zero.
    return font.withExtraKerningFactor(s * (sp - 1.0f) * 0.25f / std::max(font.getHeight(), 1.0f));
}

void drawLabel(juce::Graphics& g, const juce::String& text, bool mono, float size, float spacing,
               juce::Point<float> point, int anchor, juce::Colour colour)
{
    if (text.isEmpty())
        return;

    const auto font = labelFont(mono, size, spacing);
    const float h = font.getHeight();
    // The measured width ends with one letter spacing after the last letter; leave it out.
    const float w = compat::stringWidth(font, text) - font.getExtraKerningFactor() * h;

    // Anchor 5 with width 40 at x 100 starts the text at 80.
    const float x = anchor <= 1 ? point.x : anchor <= 3 ? point.x - w : point.x - 0.5f * w;
    // The baseline lies below the point by half the height times a per-family factor; a 20-tall
    // Outfit line sits 5.55 below.
    const float baseline = point.y + 0.5f * h * (mono ? 0.537f : 0.555f);

    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText(font, text, x, baseline);
    g.setColour(colour);
    glyphs.draw(g);
}

void drawSpacedText(juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                    juce::Justification justification, float kerning)
{
    g.setFont(g.getCurrentFont().withExtraKerningFactor(kerning));
    g.drawText(text, area, justification, false);
}

} // namespace zembrik2ui
