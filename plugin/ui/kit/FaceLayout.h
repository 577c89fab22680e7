// Where everything sits on the face: the rectangles of the 980 x 770 design grid, in
// grid units, named after the controls they hold. The face images are drawn from this
// table and the editor lays its children out from it, so art and controls cannot drift
// apart.
#pragma once

#include "ui/kit/KnobTable.h"

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <vector>

namespace zembrik2ui::layout {

using Rect = juce::Rectangle<float>;
using Point = juce::Point<float>;

inline constexpr float gridWidth = 980.0f;
inline constexpr float gridHeight = 770.0f;
inline constexpr float imageScale = 2.0f;   // face image pixels per grid unit

// ---- top bar ---------------------------------------------------------------------------

inline const Rect topBar{0, 0, 980, 44};

// The named areas of the top bar, in the bar's (= the grid's) coordinates.
struct TopBarAreas {
    Rect play{214, 9, 30, 25};
    Rect menu{256, 9, 420, 25};
    Rect prev{594, 9, 22, 25};
    Rect next{618, 9, 22, 25};
    Rect drag{688, 9, 26, 25};
    Rect output{736, 8, 128, 28};
    Rect help{883, 10, 24, 24};
    Rect theme{918, 10, 52, 24};
};
inline const TopBarAreas topBarAreas;

// How far the bar grows each area when it paints it pressed.
inline constexpr float playLitGrow = 2.0f;
inline constexpr float menuLitGrow = 2.0f;
inline constexpr float dragLitGrow = 2.0f;
inline constexpr float helpLitGrow = 1.0f;

// Output slider: the track the meter and the thumb run along.
inline constexpr float outputTrackLeft = 745.0f;
inline constexpr float outputTrackWidth = 110.0f;
inline constexpr float outputTrackCentreY = 21.5f;

// The hidden list pickers share the menu area; their arrows and names.
struct PickerAreas {
    Rect prev, next, name;
};
inline const PickerAreas soundPickerAreas{{240, 9, 25, 25}, {358, 9, 25, 25}, {268, 9, 87, 25}};
inline const PickerAreas progressionPickerAreas{{460, 9, 25, 25}, {688, 9, 25, 25}, {488, 9, 197, 25}};
inline constexpr float pickerArrowLitGrow = 3.0f;

// ---- upper face ------------------------------------------------------------------------

inline constexpr int padCount = 7;
inline Rect pad(int i) { return {235.0f + 82.0f * (float) i, 96, 78, 102}; }

inline const Rect screen{244, 214, 572, 316};
inline constexpr float screenCorner = 14.0f;
inline const Rect glideHelp{254, 330, 552, 76};

inline const Rect keyDisplay{876, 186, 87, 46};
inline const Rect oneFingerButton{873, 425, 86, 49};
inline const Rect engineButton{873, 479, 86, 37};

inline const Rect glideReadout{52, 381, 128, 32};
inline const Point glideReadoutNumber{131.5f, 397};
inline const Point glideReadoutUnit{146.5f, 405};

// A knob on the face: bounds (a square for the upper knobs), centre and radius.
struct KnobPlace {
    int index;      // position in the editor's knob table
    Rect bounds;
    Point centre;
    float radius;
    bool dark;      // light cap for the dark pointer
};

inline constexpr float glideKnobSkirtRadius = 74.0f;
inline const std::array<KnobPlace, 7> upperKnobs{{
    {7, {38, 204, 156, 156}, {116, 282}, 74, false},   // glide (the large knob)
    {8, {24, 426, 52, 52}, {50, 452}, 17, true},       // glideCurve
    {9, {90, 426, 52, 52}, {116, 452}, 17, false},     // glideCascade
    {26, {156, 426, 52, 52}, {182, 452}, 17, false},   // zembrik (move time)
    {10, {864, 577, 46, 46}, {887, 600}, 14, true},    // arpRate
    {25, {864, 577, 46, 46}, {887, 600}, 14, true},    // arpSpeed (shares arpRate's place)
    {11, {910, 577, 46, 46}, {933, 600}, 14, false},   // arpGate
}};

// Knob table indices of the upper knobs; the glide and arpeggiator rate knobs keep theirs in
// the knob table, which the editor's code also names.
using zembrik2ui::arpRateKnob;
using zembrik2ui::glideKnob;
inline constexpr int curveKnob = 8, cascadeKnob = 9, moveTimeKnob = 26;
inline constexpr int arpGateKnob = 11;
// The place of an upper knob by its knob table index (the glide knob's for any other).
const KnobPlace& upperKnob(int index);

// ---- radios and buttons of the lower band ----------------------------------------------

// A radio cell: where it takes the mouse and where its lit face is painted.
struct RadioCell {
    Rect hit;
    Rect face;
};

inline constexpr int moveCount = 5;
inline RadioCell moveCell(int i)
{
    const float x = 234.0f + 74.0f * (float) i;
    return {{x, 572, 56, 82}, {x, 572, 56, 60}};
}
inline Point moveSelectionDot(int i) { return {262.0f + 74.0f * (float) i, 650}; }

inline constexpr int arpPatternCount = 5;
inline constexpr std::array<float, arpPatternCount> arpPatternX{697, 729, 761, 793, 825};
inline RadioCell arpPatternCell(int i)
{
    const float x = arpPatternX[(size_t) i];
    return {{x, 585, 30, 62}, {x, 585, 30, 33}};
}

// The MINOR cell carries the scale switch's whole face; MAJOR lights nothing.
inline const RadioCell majorCell{{864, 286, 46, 54}, {}};
inline const RadioCell minorCell{{910, 286, 50, 54}, {872, 288, 88, 76}};

inline constexpr int octaveCount = 3;
inline RadioCell octaveCell(int i)
{
    const float x = 874.0f + 28.0f * (float) i;
    return {{x - 1, 365, 28, 47}, {x - 2, 364, 30, 48}};
}

struct ButtonPlace {
    Rect bounds;
    Rect face;   // empty: the bounds
};
inline const ButtonPlace arpButton{{620, 585, 30, 62}, {620, 585, 30, 33}};
inline const ButtonPlace syncButton{{654, 585, 30, 62}, {654, 585, 30, 33}};
inline const Rect soundFxButton{30, 628, 124, 32};
inline const Rect knobsViewButton{157, 634, 22, 20};
inline const Rect drawingsViewButton{179, 634, 22, 20};
inline const Rect noteFxButton{201, 634, 22, 20};
inline const Rect viewIndicator{155, 633, 69, 21};

inline const Rect plusButton{40, 40, 30, 24};
inline const Rect linkJacks{40, 64, 64, 30};

// ---- keyboard --------------------------------------------------------------------------

inline const Rect keyboard{0, 654, 980, 116};
inline constexpr int keyboardLowestNote = 24;
inline constexpr int keyboardHighestNote = 108;
inline constexpr float whiteKeyWidth = 19.6f;
inline constexpr float blackKeyWidthRatio = 0.54f;
inline constexpr float blackKeyLength = 73.0f;

// Left and right edge of a key on the grid (black keys centred on the white boundary).
juce::Range<float> keyRange(int note);
bool isBlackKey(int note);

// ---- lower panel -----------------------------------------------------------------------

inline const Rect lowerPanel{0, 600, 980, 170};
inline constexpr float panelKnobY = 706.0f;
inline constexpr float panelValueY = 750.0f;

inline constexpr int soundKnobCount = 20;
struct PanelKnob {
    int index;   // position in the editor's knob table
    float x;     // centre x
    bool dark;
};
inline const std::array<PanelKnob, soundKnobCount> soundKnobs{{
    {0, 36.1f, true},     {1, 82.3f, false},    {2, 126.5f, false},  {3, 170.7f, false},
    {4, 224.49f, true},   {5, 278.27f, false},  {6, 322.47f, false}, {12, 374.26f, false},
    {13, 418.46f, false}, {14, 472.25f, true},  {15, 518.45f, false}, {16, 562.65f, false},
    {17, 616.43f, true},  {18, 662.63f, false}, {19, 707.2f, false}, {20, 754.64f, false},
    {21, 801.71f, false}, {22, 855.5f, true},   {23, 901.7f, false}, {24, 945.9f, false},
}};
inline constexpr int pingPongSlot = 15;   // the switch among the sound knobs

inline constexpr int noteKnobCount = 10;
inline const std::array<PanelKnob, noteKnobCount> noteKnobs{{
    {27, 55.3f, true},   {28, 141.9f, false}, {29, 228.5f, false}, {30, 315.1f, false},
    {31, 401.7f, false}, {32, 578.3f, true},  {33, 664.9f, false}, {34, 751.5f, false},
    {35, 838.1f, false}, {36, 924.7f, false},
}};

inline float panelKnobRadius(bool dark) { return dark ? 14.0f : 12.0f; }
inline Rect panelKnobArea(float x) { return {x - 22.0f, 680, 44, 80}; }
// The part of the ping-pong switch that lights up.
inline Rect switchLitArea(float x) { return {x - 15.0f, 690, 30, 36}; }

// ---- face images -----------------------------------------------------------------------

inline constexpr int faceKindCount = 8;
inline constexpr int glassKind = 6;

// Top-left of each face image on the grid, and its size in grid units.
Point faceImageOrigin(int kind);
Rect faceImageArea(int kind);

// Where the widgets paint the lit face (kind 1) over the plate: the only places in which
// kind 1 differs from kind 0.
std::vector<Rect> litFaceAreas();
// Where a lower-panel image differs from the plate above the keyboard's top edge.
std::vector<Rect> panelOwnAreas();

} // namespace zembrik2ui::layout
