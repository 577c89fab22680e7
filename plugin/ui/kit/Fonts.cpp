/*
 * Builds JUCE typefaces from font files compiled into the plugin and hands out fonts made from
 * them. The public functions choose a typeface by weight and build every font through
 * compat::fontFor, so the JUCE 7 and 8 difference stays in one place.
 */
#include "ui/kit/Fonts.h"

#include "ui/kit/JuceCompat.h"

#include <ZembrikFonts.h>

namespace zembrik2ui {
namespace {

juce::Typeface::Ptr embedded(const char* data, int size)
{
    // createSystemTypefaceFor reads the font from memory; the embedded int size is widened to the
    // size_t it takes.
    return juce::Typeface::createSystemTypefaceFor(data, static_cast<size_t>(size));
}

// Each typeface is made from its embedded file on first use and kept until the process ends.
const juce::Typeface::Ptr& plexMonoRegular()
{
    // A function-local static is initialised once even under concurrent first calls, and returning
    // a reference to it avoids a reference-count bump on each call.
    static const auto typeface = embedded(ZembrikFonts::IBMPlexMonoRegular_ttf,
                                          ZembrikFonts::IBMPlexMonoRegular_ttfSize);
    return typeface;
}

const juce::Typeface::Ptr& plexMonoMedium()
{
    static const auto typeface = embedded(ZembrikFonts::IBMPlexMonoMedium_ttf,
                                          ZembrikFonts::IBMPlexMonoMedium_ttfSize);
    return typeface;
}

const juce::Typeface::Ptr& outfitRegular()
{
    static const auto typeface = embedded(ZembrikFonts::OutfitRegular_ttf,
                                          ZembrikFonts::OutfitRegular_ttfSize);
    return typeface;
}

const juce::Typeface::Ptr& outfitSemiBold()
{
    static const auto typeface = embedded(ZembrikFonts::OutfitSemiBold_ttf,
                                          ZembrikFonts::OutfitSemiBold_ttfSize);
    return typeface;
}

const juce::Typeface::Ptr& outfitBold()
{
    static const auto typeface = embedded(ZembrikFonts::OutfitBold_ttf,
                                          ZembrikFonts::OutfitBold_ttfSize);
    return typeface;
}

} // namespace

juce::Font monoFont(float height, int weight)
{
    // Weights up to 1 give Regular and any larger weight gives Medium; height 20 gives a font 18.4
    // tall.
    return compat::fontFor(weight > 1 ? plexMonoMedium() : plexMonoRegular(), 0.92f * height);
}

juce::Font outfitFont(float height, int weight)
{
    // Only exactly 2 and 3 pick heavier cuts, so 0, 1, negatives and 4 upward all get Regular.
    const auto& typeface = weight == 2 ? outfitSemiBold() : weight == 3 ? outfitBold() : outfitRegular();
    return compat::fontFor(typeface, height);
}

juce::Typeface::Ptr labelTypeface(bool mono)
{
    // Labels take the heavier cut of either family.
    return mono ? plexMonoMedium() : outfitBold();
}

} // namespace zembrik2ui
