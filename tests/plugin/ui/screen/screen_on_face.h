// The chord screen where the editor puts it: its grid bounds on a face of the design's size,
// scaled with the rest of the face, so that at most scales its place falls between pixels (at
// 0.75 its top edge lies half-way down a row).
#pragma once

#include "ui/kit/FaceLayout.h"
#include "ui/screen/Screen.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace zembrik2ui::testing {

class ScreenOnFace {
public:
    ScreenOnFace(Screen& shown, float scale) : screen(shown)
    {
        face.setSize(juce::roundToInt(layout::gridWidth * scale), juce::roundToInt(layout::gridHeight * scale));
        face.addAndMakeVisible(screen);
        screen.setBounds(layout::screen.toNearestInt());
        screen.setTransform(juce::AffineTransform::scale(scale));
    }

    ~ScreenOnFace() { face.removeAllChildren(); }

    // The face's pixels a repaint of these areas of the screen (in its units) reaches.
    juce::RectangleList<int> pixelsOf(const juce::RectangleList<int>& areas) const
    {
        juce::RectangleList<int> pixels;
        for (const auto& area : areas)
            pixels.add(face.getLocalArea(&screen, area));
        return pixels;
    }

    // The face's pixels the screen covers.
    juce::Rectangle<int> pixels() const { return face.getLocalArea(&screen, screen.getLocalBounds()); }

    // Paints what a repaint of the areas shows over a picture of the face.
    void paint(juce::Image& picture, const juce::RectangleList<int>& areas)
    {
        juce::Graphics g(picture);
        g.reduceClipRegion(pixelsOf(areas));
        face.paintEntireComponent(g, true);
    }

    juce::Image paintWhole(juce::Colour under)
    {
        juce::Image picture(juce::Image::ARGB, face.getWidth(), face.getHeight(), true);
        juce::Graphics(picture).fillAll(under);
        paint(picture, juce::RectangleList<int>(screen.getLocalBounds()));
        return picture;
    }

    Screen& screen;
    juce::Component face;
};

} // namespace zembrik2ui::testing
