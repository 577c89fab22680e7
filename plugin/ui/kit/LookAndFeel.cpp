/*
 * Draws each rotary slider in three layers: a faint full-range track, an arc up to the current
 * angle in the slider's fill colour, then a dark round body with a pointer from near its centre
 * toward its rim. The slider's rotarySliderFillColourId sets the colour of the value arc, and when
 * it equals ThemeColours[6] it also switches to the quiet style.
 */
#include "ui/kit/LookAndFeel.h"

#include "ui/kit/Palette.h"

#include <cmath>

namespace zembrik2ui {

void LookAndFeel::drawRotarySlider(juce::Graphics& g, int x, int y, int width, int height, float position,
                                   float startAngle, float endAngle, juce::Slider& slider)
{
    // The 3 px margin keeps the widest arc stroke, 2.5 px, inside the bounds; a 60 by 50 area
    // gives r 22.
    const float r = float(std::min(width, height)) / 2.0f - 3.0f;
    const float cx = float(x) + float(width) / 2.0f;
    const float cy = float(y) + float(height) / 2.0f;
    // Position runs 0..1 and is interpolated linearly between the start and end angles.
    const float angle = startAngle + position * (endAngle - startAngle);
    const juce::Colour fill = slider.findColour(juce::Slider::rotarySliderFillColourId);
    // A fill of plain white marks the quiet style: a thinner value arc and a white pointer.
    const bool quiet = fill == ThemeColours[6];

    juce::Path track;
    track.addCentredArc(cx, cy, r, r, 0.0f, startAngle, endAngle, true);
    g.setColour(ThemeColours[3]);
    g.strokePath(track, juce::PathStrokeType(1.5f, juce::PathStrokeType::curved, juce::PathStrokeType::butt));

    juce::Path value;
    value.addCentredArc(cx, cy, r, r, 0.0f, startAngle, angle, true);
    g.setColour(fill);
    g.strokePath(value, juce::PathStrokeType(quiet ? 1.5f : 2.5f, juce::PathStrokeType::curved,
                                             juce::PathStrokeType::butt));

    // The body sits 7 px inside the arcs so that a ring stays visible; r 22 gives a body radius of
    // 15.
    const float body = r - 7.0f;
    g.setColour(ThemeColours[0]);
    g.fillEllipse(cx - body, cy - body, 2.0f * body, 2.0f * body);
    g.setColour(ThemeColours[3]);
    g.drawEllipse(cx - body, cy - body, 2.0f * body, 2.0f * body, 1.0f);

    // Angles run clockwise from twelve o'clock.
    const float dirX = std::sin(angle), dirY = -std::cos(angle);
    g.setColour(quiet ? ThemeColours[4] : fill);
    // With a body radius of 15, the pointer runs from 5.25 to 11 px out from the centre.
    g.drawLine(cx + 0.35f * body * dirX, cy + 0.35f * body * dirY, cx + (body - 4.0f) * dirX, cy + (body - 4.0f) * dirY,
               1.5f);
}

} // namespace zembrik2ui
