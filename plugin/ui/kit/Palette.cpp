/*
 * Holds the process-wide night flag, the two fixed palettes it chooses between, and the wave
 * gradient built from a fixed list of stops. palette() reads the flag on every call, so code that
 * fetches it at paint time follows setNightFlag. A reference already kept stays on the set it got.
 */
#include "ui/kit/Palette.h"

namespace zembrik2ui {
namespace {

// Starts false, so the day set is shown until setNightFlag turns it on.
bool nightShown = false;

} // namespace

const Palette& palette()
{
    return palette(nightShown);
}

const Palette& palette(bool night)
{
    // Both sets are function-local statics built once, so the references returned stay valid for
    // the life of the process.
    static const Palette day {
        juce::Colour(0xff5d5d60), juce::Colour(0xff707073), juce::Colour(0xffe24a46),
        juce::Colour(0xffffffff), juce::Colour(0xfff8f8f8), juce::Colour(0xf0ffffff),
        juce::Colour(0xffe6e6e7), juce::Colour(0xffffffff), juce::Colour(0xffd9433f),
    };
    static const Palette dark {
        juce::Colour(0xffeeebe5), juce::Colour(0xffb7b4af), juce::Colour(0xffe24a46),
        juce::Colour(0xff4a494a), juce::Colour(0xff1c1c1c), juce::Colour(0xff8f8f8f),
        juce::Colour(0xff141415), juce::Colour(0xff000000), juce::Colour(0xffec6a66),
    };
    return night ? dark : day;
}

bool nightFlag()
{
    return nightShown;
}

void setNightFlag(bool on)
{
    nightShown = on;
}

juce::ColourGradient waveGradient(juce::Rectangle<float> area)
{
    struct Stop {
        double position;
        juce::uint32 argb;
    };
    static constexpr Stop stops[] = {
        {0.00, waveAmber}, {0.11, 0xfffab84f}, {0.22, 0xffffc363}, {0.35, 0xfffea688}, {0.48, wavePink},
        {0.60, 0xffe292c8}, {0.72, 0xffb49be1}, {0.86, 0xff8c9bdd}, {1.00, waveBlue},
    };
    const float y = area.getCentreY();
    // The first and last stops become the ends at the area's left and right edges, both at the
    // vertical centre, so the gradient runs horizontally.
    juce::ColourGradient gradient(juce::Colour(stops[0].argb), area.getX(), y,
                                  juce::Colour(std::end(stops)[-1].argb), area.getRight(), y, false);
    // Stops at 0 and 1 are skipped because the constructor already placed them; the seven inner
    // stops are added by position, so 0.48 becomes wavePink.
    for (const auto& stop : stops)
        if (stop.position > 0.0 && stop.position < 1.0)
            gradient.addColour(stop.position, juce::Colour(stop.argb));
    return gradient;
}

} // namespace zembrik2ui
