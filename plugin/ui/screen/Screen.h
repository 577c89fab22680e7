// The chord screen in the middle of the face: the name of the sounding chord and a status
// line over a plot of the last seven seconds of the eight voices (gliding trails, or the
// arpeggiator's notes), with stars where trails cross, sparks and the glass on top.
#pragma once

#include "ui/kit/PixelPlacement.h"
#include "ui/screen/ScreenEdge.h"
#include "ui/kit/ScreenGlass.h"
#include "ui/screen/ScreenPlot.h"
#include "ui/screen/ScreenState.h"
#include "ui/kit/ScreenStroke.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace zembrik2ui {

class Screen : public juce::Component {
public:
    Screen();

    // Written by the editor's timer between paints; the screen only reads it.
    ScreenState state;

    // The header's chord name, asked for on every paint; none shows no name.
    std::function<juce::String()> chordText;

    void paint(juce::Graphics& g) override;

    // The parts the editor repaints on their own, in the screen's units: the header band
    // with the chord name and the status line, and the plot with the voices and sparks.
    juce::Rectangle<int> headerArea() const;
    static juce::Rectangle<int> plotArea();

    // Asks for a repaint of the plot where it changes: the rows the state draws into now and
    // those the paints since the last request drew into. Elsewhere the plot shows the
    // backdrop, before and after.
    void repaintPlot();

    // Whether the last paint laid glass over the screen (by day only).
    bool hasGlass() const { return glassShown; }

    // Set while the wave view lies over the screen: of the screen only the rim around the
    // view shows, so the header and the plot are not drawn.
    bool covered = false;

    // Whether a paint puts the screen together in a picture of its own (see paintThroughLayer);
    // cleared, it draws straight into the paint's context. The two give the same pixels (where
    // the screen's place falls between the window's pixels, but for a float's rounding at a
    // few edge pixels: the picture counts its pixels from its own corner).
    bool composesInLayer = true;

private:
    void refreshCachedImages(const PixelPlacement& placement);
    void paintStraight(juce::Graphics& g, bool night);
    void paintThroughLayer(juce::Graphics& g, bool night);
    void paintInk(juce::Graphics& g, bool night, FillTarget* picture);
    void paintTrails(juce::Graphics& g, bool night) const;
    void paintStars(juce::Graphics& g, bool night, const plot::Stars& stars) const;
    void paintNoteEvents(juce::Graphics& g, bool night) const;
    void paintSparks(juce::Graphics& g, bool night) const;
    void glowStroke(juce::Graphics& g, const juce::Path& path, juce::Colour colour, float opacity,
                    float width, bool night) const;

    // The face under the screen and its grey copy, in the window's pixels under the screen as
    // the last paint placed it; rebuilt when the placement or the theme changes.
    juce::Image backdrop;
    juce::Image greyBackdrop;
    PixelPlacement placement;
    bool backdropNight = false;
    // The picture a paint puts the screen together in, in the same pixels.
    juce::Image layer;
    GlassLayer glass;
    bool glassShown = false;
    juce::RectangleList<int> inkShown; // where the plot's paints drew since the last repaintPlot

    mutable Stroker stroker; // its storage outlives one paint's hundreds of strokes
    mutable EdgeStroker edges; // the ribbons' edges

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Screen)
};

} // namespace zembrik2ui
