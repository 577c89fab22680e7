// The drawing of the face images: one face, painted in grid units onto a context scaled
// to the image's 2 px per unit. Every kind of image is this one face in a different state.
// Shared between the FaceArt*.cpp files; nothing outside the face images uses it.
#pragma once

#include "ui/kit/FaceLayout.h"

#include <juce_graphics/juce_graphics.h>

namespace zembrik2ui::art {

using layout::Point;
using layout::Rect;

// What the face shows. Kind 0 is the default state; the other kinds change some fields.
enum class Panel { keyboard, knobs, drawings, noteEffects };

struct FaceState {
    bool night = false;
    bool lit = false;          // every cap pressed and its indicator on (kind 1)
    Panel panel = Panel::keyboard;
    int viewIndicator = 0;     // 0 knobs, 1 drawings, 2 note effects
    bool soundFxLit = false;   // the lower panel is open
    bool switchLit = false;    // the ping-pong switch is on (kinds 4 and 5)
};

FaceState faceStateForKind(int kind, bool night);

// The colours of one theme, by role.
struct Theme {
    bool night;
    juce::Colour plateTop, plateBottom;
    juce::Colour ink, caption, hairline;           // engraved text, secondary text, rules
    juce::Colour barTop, barBottom;
    juce::Colour ledOff;
    juce::Colour capRim, capHighlight, capTop, capBottom, capLitTop, capLitBottom;
    juce::Colour wellLip, wellFill, wellShadow;
    juce::Colour contactShadow, ambientShadow;
    juce::Colour red, amber, blue;
    juce::Colour screenInk;
};

const Theme& theme(bool night);

// ---- materials (FaceArtMaterials.cpp) --------------------------------------------------

// The plate's gradient and grain, written straight into the pixels of a whole-face image,
// inside the given pixel rectangle. The grain depends only on the position, so every kind
// carries the same plate.
void paintPlate(juce::Image& image, juce::Rectangle<int> pixels, const Theme& t);

// A blurred copy of the shape, moved by offset, in colour (radius in grid units).
void dropShadow(juce::Graphics& g, const juce::Path& shape, juce::Colour colour, float radius,
                Point offset);
// The shadow the shape's own rim casts inwards, clipped to the shape.
void innerShadow(juce::Graphics& g, const juce::Path& shape, juce::Colour colour, float radius,
                 Point offset);
// Contact and ambient shadow of a raised part, scaled by depth.
void raisedShadow(juce::Graphics& g, const juce::Path& shape, const Theme& t, float depth);

juce::Path rounded(Rect r, float corner);

// A soft-edged cap at rest or pressed (sunk 1.5 units, darker face, shallower shadow).
// Returns the face rectangle, where the cap's own art goes.
Rect drawCap(juce::Graphics& g, Rect r, float corner, const Theme& t, bool pressed,
             float depth = 1.0f);
// The same cap with a face gradient of its own, at rect r as given (no sinking).
Rect drawCapWith(juce::Graphics& g, Rect r, float corner, const Theme& t, float depth, juce::Colour top,
                 juce::Colour bottom);
// A recessed well; shadowGain scales its inner shadow.
void drawWell(juce::Graphics& g, Rect r, float corner, const Theme& t, float shadowGain = 1.0f,
              float fillDarken = 0.0f);
// A rectangular LED: off, or lit in colour with its halo.
void drawLed(juce::Graphics& g, Rect r, const Theme& t, juce::Colour litColour, bool lit);
void hairline(juce::Graphics& g, juce::Line<float> line, const Theme& t, float width = 0.5f);

// ---- text (FaceArtText.cpp) ------------------------------------------------------------

enum class Type { mono, outfit };
enum class Anchor { left, right, centre };
// One line of engraved text, the point being its optical middle (em and tracking in units).
void engrave(juce::Graphics& g, const juce::String& text, Type type, float em, float tracking,
             Point at, Anchor anchor, juce::Colour colour);
float textWidth(const juce::String& text, Type type, float em, float tracking);
// A section caption with its rule running to rightEdge.
void caption(juce::Graphics& g, const juce::String& text, Point at, float rightEdge, const Theme& t);

// ---- knobs (FaceArtKnobs.cpp) ----------------------------------------------------------

void drawKnob(juce::Graphics& g, Point centre, float r, bool dark, const Theme& t, bool inPanel);
void drawGlideKnob(juce::Graphics& g, Point centre, const Theme& t);
// Ticks over the knob's travel of 1.25 pi to 2.75 pi.
void drawTicks(juce::Graphics& g, Point centre, float inner, float outer, int count, float width,
               juce::Colour colour, int majorEvery = 0, float majorExtra = 0.0f);

// The three coloured S-strokes of the logo, filling box.
void drawLogoStrokes(juce::Graphics& g, Rect box, float strokeWidth);

// ---- parts of the face ----------------------------------------------------------------

void drawTopBar(juce::Graphics& g, const FaceState& s, const Theme& t);          // FaceArtTopBar.cpp
void drawUpperFace(juce::Graphics& g, const FaceState& s, const Theme& t);       // FaceArtUpper.cpp
void drawRightColumn(juce::Graphics& g, const FaceState& s, const Theme& t);     // FaceArtRight.cpp
void drawLowerBand(juce::Graphics& g, const FaceState& s, const Theme& t);       // FaceArtLowerBand.cpp
void drawKeyboard(juce::Graphics& g, const FaceState& s, const Theme& t);        // FaceArtKeyboard.cpp
void drawLowerPanel(juce::Graphics& g, const FaceState& s, const Theme& t);      // FaceArtPanel.cpp
void drawPanelPictogram(juce::Graphics& g, int slot, Point centre, const Theme& t); // FaceArtPictograms.cpp

// The glass over the screen (kind 6), as a 1144 x 632 ARGB image.
juce::Image renderGlass();                                                       // FaceArtGlass.cpp

// The whole face in one state, 1960 x 1540, painted only inside pixelClip (image pixels).
juce::Image renderFaceState(const FaceState& s, juce::Rectangle<int> pixelClip);  // FaceArt.cpp

} // namespace zembrik2ui::art
