// The two embedded font families of the face: IBM Plex Mono and Outfit.
#pragma once

#include <juce_graphics/juce_graphics.h>

namespace zembrik2ui {

// IBM Plex Mono, Medium when weight > 1, else Regular; the font is 0.92 * height tall.
juce::Font monoFont(float height, int weight);

// Outfit: SemiBold for weight 2, Bold for 3, else Regular.
juce::Font outfitFont(float height, int weight);

// The typeface of label text: IBM Plex Mono Medium when mono, else Outfit Bold.
juce::Typeface::Ptr labelTypeface(bool mono);

} // namespace zembrik2ui
