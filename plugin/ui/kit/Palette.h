// The face's colours: the day and night palettes, the theme constants and the wave view's
// gradient.
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace zembrik2ui {

// Nine colours by role: 0 main text, 1 secondary text, 2 accent red, 3 key display text,
// 4 radios, 5 chord screen captions, 6 disabled overlay, 7 chord screen, 8 spare red.
using Palette = std::array<juce::Colour, 9>;

// The night set while the night flag is on, else the day set.
const Palette& palette();
// The night set or the day set, whatever the flag says.
const Palette& palette(bool night);

// One flag for the whole process: every editor in a host shares the theme. Message thread only.
bool nightFlag();
void setNightFlag(bool night);

// Colours that do not follow the theme (frames, the small button, the link jacks, paper).
inline const std::array<juce::Colour, 15> ThemeColours {
    juce::Colour(0xff000000), juce::Colour(0xff000000), juce::Colour(0x10ffffff),
    juce::Colour(0x33ffffff), juce::Colour(0xffffffff), juce::Colour(0x80ffffff),
    juce::Colour(0xffffffff), juce::Colour(0xff000000), juce::Colour(0xffffffff),
    juce::Colour(0xffffffff), juce::Colour(0xff4f8fd6), juce::Colour(0xff9a9a9a),
    juce::Colour(0xffff4b3a), juce::Colour(0xfffafaf7), juce::Colour(0xff121212),
};

// Amber through pink to blue, left to right across the area, level through its centre.
juce::ColourGradient waveGradient(juce::Rectangle<float> area);

// The wave gradient's colours at its start, near its middle and at its end; the logo's three
// strokes take them too.
inline constexpr juce::uint32 waveAmber = 0xfff0ad3c;
inline constexpr juce::uint32 wavePink = 0xfffc87a7;
inline constexpr juce::uint32 waveBlue = 0xff6c97d8;

} // namespace zembrik2ui
