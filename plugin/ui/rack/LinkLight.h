// The pulsing green light that marks a hosted plug-in as linked to Zembrik.
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cmath>

namespace zembrik2ui {

// The halo's alpha for a pulse (0.1 .. 1): a quarter of the pulse, as an 8-bit alpha.
inline juce::uint8 linkHaloAlpha(float pulse)
{
    const float a = pulse * 0.25f;
    if (a <= 0.0f)
        return 0;
    if (a >= 1.0f)
        return 255;
    return static_cast<juce::uint8>(std::lround(a * 255.0f));
}

// The light's pulse at a millisecond count: 0.55 +- 0.45, about 0.64 cycles a second.
inline float linkPulse(juce::uint32 milliseconds)
{
    return 0.55f + 0.45f * static_cast<float>(std::sin(0.004 * static_cast<double>(milliseconds)));
}

} // namespace zembrik2ui
