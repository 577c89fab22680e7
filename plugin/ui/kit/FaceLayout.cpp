/*
 * Holds the keyboard's key geometry and the placement of the face images on the grid. keyRange
 * turns a MIDI note into its left and right edge, measured from the left edge of
 * keyboardLowestNote's white key. The image functions give each image kind's origin and extent,
 * and list the areas in which one image differs from another.
 */
#include "ui/kit/FaceLayout.h"

namespace zembrik2ui::layout {

namespace {

// White index within the octave of each pitch class; for a black key, that of the white
// key to its left.
constexpr int whiteIndexOf[12] = {0, 0, 1, 1, 2, 3, 3, 4, 4, 5, 5, 6};
constexpr bool blackPitch[12] = {false, true, false, true, false, false,
                                 true, false, true, false, true, false};

// Counts white keys from note 0, seven per octave: note 24 gives 7 * 2 + 0 = 14 keys, which is
// 274.4 grid units.
float octaveStart(int note) { return (float) (7 * (note / 12) + whiteIndexOf[note % 12]) * whiteKeyWidth; }

} // namespace

// The double modulo keeps negative notes in 0..11; -1 maps to 11 and is white.
bool isBlackKey(int note) { return blackPitch[((note % 12) + 12) % 12]; }

juce::Range<float> keyRange(int note)
{
    const float firstKey = octaveStart(keyboardLowestNote);
    // Note 26 (D), for one: 15 * 19.6 - 274.4 gives 19.6 to 39.2.
    if (!isBlackKey(note)) {
        const float start = octaveStart(note) - firstKey;
        return {start, start + whiteKeyWidth};
    }
    // A black key is centred on the right edge of the white key to its left. Note 25 gives centre
    // 19.6 and half 0.5 * 19.6 * 0.54 = 5.292, so 14.308 to 24.892.
    const float centre = octaveStart(note) + whiteKeyWidth - firstKey;
    const float half = 0.5f * whiteKeyWidth * blackKeyWidthRatio;
    return {centre - half, centre + half};
}

const KnobPlace& upperKnob(int index)
{
    for (const auto& k : upperKnobs)
        if (k.index == index)
            return k;
    // Any index not in the table falls back to the first entry, the glide knob.
    return upperKnobs[0];
}

Point faceImageOrigin(int kind)
{
    // The glass is tested first because its kind, 6, would otherwise pass the >= 2 test below and
    // take the lower panel.
    if (kind == glassKind)
        return screen.getTopLeft();
    if (kind >= 2)
        return lowerPanel.getTopLeft();
    return {0, 0};
}

Rect faceImageArea(int kind)
{
    if (kind == glassKind)
        return screen;
    if (kind >= 2)
        return lowerPanel;
    return {0, 0, gridWidth, gridHeight};
}

std::vector<Rect> litFaceAreas()
{
    const auto& bar = topBarAreas;
    // The top bar's controls are grown by the same amounts the bar uses when it paints them
    // pressed.
    std::vector<Rect> areas{bar.play.expanded(playLitGrow), bar.menu.expanded(menuLitGrow),
                            bar.drag.expanded(dragLitGrow), bar.help.expanded(helpLitGrow)};
    for (int i = 0; i < padCount; ++i)
        areas.push_back(pad(i));
    for (int i = 0; i < moveCount; ++i)
        areas.push_back(moveCell(i).face);
    for (int i = 0; i < arpPatternCount; ++i)
        areas.push_back(arpPatternCell(i).face);
    for (int i = 0; i < octaveCount; ++i)
        areas.push_back(octaveCell(i).face);
    for (const Rect r : {minorCell.face, arpButton.face, syncButton.face, oneFingerButton, engineButton,
                         soundFxButton, viewIndicator, keyboard})
        areas.push_back(r);
    return areas;
}

std::vector<Rect> panelOwnAreas()
{
    return {keyboard, soundFxButton, viewIndicator};
}

} // namespace zembrik2ui::layout
