// The few calls the face makes that JUCE 7 and JUCE 8 spell differently.
#pragma once

#include <juce_graphics/juce_graphics.h>

namespace zembrik2ui::compat {

// A font of the given typeface and height (JUCE's height: ascent plus descent).
inline juce::Font fontFor(const juce::Typeface::Ptr& typeface, float height)
{
#if JUCE_MAJOR_VERSION >= 8
    return juce::Font(juce::FontOptions(typeface).withHeight(height));
#else
    return juce::Font(typeface).withHeight(height);
#endif
}

// Width of one line of text, extra kerning included (also after the last letter).
inline float stringWidth(const juce::Font& font, const juce::String& text)
{
#if JUCE_MAJOR_VERSION >= 8
    return juce::GlyphArrangement::getStringWidth(font, text);
#else
    return font.getStringWidthFloat(text);
#endif
}

} // namespace zembrik2ui::compat
