/*
 * Draws a framed text button in one of two styles and calls onClick when the mouse is released
 * over it.
 */
#include "ui/rack/SmallButton.h"

#include "ui/kit/Fonts.h"
#include "ui/kit/Palette.h"

namespace zembrik2ui {

void SmallButton::paint(juce::Graphics& g)
{
    // The frame is inset half a pixel so the one-pixel line falls on whole pixels; a size under
    // one pixel clamps to zero.
    const juce::Rectangle<float> r(0.5f, 0.5f, std::max(0.0f, float(getWidth()) - 1.0f),
                                   std::max(0.0f, float(getHeight()) - 1.0f));
    const bool over = isMouseOver();
    const juce::Colour ink = ThemeColours[14];

    if (inkStyle) {
        if (over) {
            g.setColour(ink.withAlpha(juce::uint8(0x12)));
            g.fillRect(r);
        }
        g.setColour(ink.withMultipliedAlpha(0.35f));
    } else {
        g.setColour(over ? ThemeColours[2] : ThemeColours[1]);
        g.fillRect(r);
        g.setColour(ThemeColours[3]);
    }
    g.drawRect(r, 1.0f);

    const float height = !inkStyle ? 12.0f : text == "+" ? 19.0f : 11.0f;
    g.setFont(monoFont(height, 2).withExtraKerningFactor(0.1f));
    g.setColour(inkStyle ? ink : ThemeColours[4]);
    g.drawText(text, r, juce::Justification::centred, false);
}

void SmallButton::mouseUp(const juce::MouseEvent& e)
{
    // A press dragged off the button before release does nothing.
    if (getLocalBounds().contains(e.getPosition()) && onClick)
        onClick();
}

} // namespace zembrik2ui
