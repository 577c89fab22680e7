// The face images: the plate (kind 0), the lit plate (1), the lower panels (2 knobs,
// 3 drawings, 4 and 5 the same with the switch on, 7 note effects) and the glass (6), each
// by day and by night (the glass is shared). They are drawn by this program on first use
// and kept for the life of the process. Message thread only.
#pragma once

#include "ui/kit/FaceLayout.h"

#include <juce_graphics/juce_graphics.h>

namespace zembrik2ui {

// The kinds of face image, as listed above.
inline constexpr int plateKind = 0, litPlateKind = 1, knobPanelKind = 2, drawingPanelKind = 3;
inline constexpr int knobPanelLitKind = 4, drawingPanelLitKind = 5, noteFxPanelKind = 7;

// Size in pixels of each kind: 1960 x 1540, 1960 x 340 for the panels, 1144 x 632 for the glass.
juce::Rectangle<int> faceImageBounds(int kind);

// Draws the image afresh (the glass ignores night). An invalid kind gives a null image.
juce::Image renderFaceImage(int kind, bool night);

// The image from the process-wide cache, drawn on first use.
juce::Image faceImage(int kind, bool night);

// Paints the part of a face image that lies under area (grid units) into a component whose
// top-left lies at origin on the grid, so the image lands where it lies on the plate. The
// theme is the process-wide night flag's.
void drawFaceImage(juce::Graphics& g, int kind, layout::Rect area, layout::Point origin, float opacity);

// The same in a given theme.
void drawFaceImage(juce::Graphics& g, int kind, bool night, layout::Rect area, layout::Point origin,
                   float opacity);

} // namespace zembrik2ui
