/*
 * Paints the band at the top of a plug-in window's content: a fill with a one-pixel bottom line,
 * the pulsing light, and two lines of text chosen by kind.
 */
#include "ui/rack/PluginWindow.h"

#include "ui/kit/Fonts.h"
#include "ui/rack/LinkLight.h"
#include "ui/kit/Palette.h"

#include <algorithm>

namespace zembrik2ui {

namespace {

const juce::Colour frameGreen(0xff3ddc84);

} // namespace

PluginWindow::Frame::Frame(bool synth) : isSynth(synth), kind(synth ? "SYNTH" : "FX") {}

void PluginWindow::Frame::paint(juce::Graphics& g)
{
    const int width = getWidth();
    const int band = std::min(getHeight(), bandHeight);

    g.setColour(ThemeColours[0]);
    g.fillRect(0, 0, width, band);
    g.setColour(ThemeColours[3]);
    // A band squeezed to zero height draws no line.
    const int line = std::min(band, 1);
    g.fillRect(0, band - line, width, line);

    // The halo and the dot are both centred at (20, 15), the middle of the 30-pixel band; a pulse
    // of 1 gives a halo alpha of 64.
    g.setColour(frameGreen.withAlpha(linkHaloAlpha(pulse)));
    g.fillEllipse(14.0f, 9.0f, 12.0f, 12.0f);
    g.setColour(frameGreen);
    g.fillEllipse(17.0f, 12.0f, 6.0f, 6.0f);

    auto font = monoFont(11.0f, 2);
    g.setColour(ThemeColours[4]);
    g.setFont(font.withExtraKerningFactor(0.2f));
    g.drawText("CONNECTED TO ZEMBRIK", juce::Rectangle<int>(34, 0, 260, 30), juce::Justification::centredLeft,
               false);

    g.setColour(ThemeColours[5]);
    g.setFont(font.withExtraKerningFactor(0.16f));
    g.drawText(kind == "SYNTH" ? "IT PLAYS ZEMBRIK'S GLIDES" : "ZEMBRIK'S SOUND GOES THROUGH IT",
               juce::Rectangle<int>(230, 0, width - 240, 30), juce::Justification::centredLeft, false);
}

} // namespace zembrik2ui
