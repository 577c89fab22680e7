// Label text: the size and letter spacing of the face's engraved captions, and how a
// caption sits on its anchor point.
#pragma once

#include <juce_graphics/juce_graphics.h>

namespace zembrik2ui {

// The label font for a design size and a letter spacing (1 = none). Small sizes (12 and
// below) are enlarged by 1.28 and their spacing tightened, so they stay legible.
juce::Font labelFont(bool mono, float size, float spacing);

// One line of label text. The point is the optical middle of the line; anchor 0 or 1
// puts the text's left edge there, 2 or 3 its right edge, 4 and above its centre.
// Empty text draws nothing.
void drawLabel(juce::Graphics& g, const juce::String& text, bool mono, float size, float spacing,
               juce::Point<float> point, int anchor, juce::Colour colour);

// One line of text in the context's current font, which gets the extra kerning and keeps
// it; no ellipsis.
void drawSpacedText(juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                    juce::Justification justification, float kerning);

} // namespace zembrik2ui
