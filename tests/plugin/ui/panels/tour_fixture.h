// A short tour over a 980 x 770 face scaled by s, for the overlay's tests: a card without
// anchors, one at each edge of the face, one in the middle and one with two anchors.
#pragma once

#include "ui/panels/HelpOverlay.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace tourtest {

inline juce::Rectangle<int> onFace(int x, int y, int w, int h, float s)
{
    return juce::Rectangle<float>(static_cast<float>(x), static_cast<float>(y), static_cast<float>(w),
                                  static_cast<float>(h))
        .transformedBy(juce::AffineTransform::scale(s))
        .getSmallestIntegerContainer();
}

inline std::vector<zembrik2ui::TourStep> shortTour(float s)
{
    return {
        {"WELCOME TO ZEMBRIK",
         "Hit a pad: a chord. Hit another: it GLIDES there. That's the whole vibe. NEXT for the 1-minute tour.",
         {}},
        {"THE PADS", "7 chords that always sound good together. Click them, or hold 1 to 7 on your computer keyboard.",
         {onFace(60, 560, 860, 90, s)}},
        {"THE SCREEN", "Every line is a note. Watch them glide from one chord to the next. ARP on: every note pops as a dash.",
         {onFace(244, 214, 572, 240, s)}},
        {"PLAY & DRAG MIDI", "PLAY runs the progression. Drag the dots onto a track in your DAW: boom, the MIDI is there.",
         {onFace(300, 12, 70, 40, s), onFace(700, 12, 60, 40, s)}},
        {"SOUND & FX", "Shape the sound: filter, chorus, delay, reverb.", {onFace(12, 260, 180, 260, s)}},
        {"VOLUME", "Slide to turn Zembrik down.", {onFace(820, 260, 150, 240, s)}},
        {"THAT'S IT", "The tour comes back any time through the ? button. Have fun.", {onFace(900, 12, 40, 40, s)}},
    };
}

// An overlay over the whole face at scale s, on the first card, nothing animating.
inline void setUp(zembrik2ui::HelpOverlay& overlay, float s)
{
    overlay.steps = shortTour(s);
    overlay.scale = s;
    overlay.setBounds(0, 0, juce::roundToInt(980.0f * s), juce::roundToInt(770.0f * s));
}

// The face under the overlay: one flat grey, so what the overlay leaves alone is easy to see.
inline const juce::Colour faceGrey {0xff909090};

// Paints the overlay over the grey face; this also stores the card and button places.
inline juce::Image paintOverFace(zembrik2ui::HelpOverlay& overlay)
{
    juce::Image image(juce::Image::ARGB, overlay.getWidth(), overlay.getHeight(), true);
    juce::Graphics g(image);
    g.fillAll(faceGrey);
    overlay.paint(g);
    return image;
}

} // namespace tourtest
