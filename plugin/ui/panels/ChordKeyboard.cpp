/*
 * Adapts JUCE's keyboard component to the face. The constructor takes the range and key
 * proportions from the layout, sets middle C's octave, clears the computer-key mappings and makes
 * JUCE's colours transparent. getKeyPosition replaces JUCE's key geometry so black keys sit on
 * white-key boundaries. The two draw methods paint each key from face image 0, blend in image 1 by
 * the note's lights value, darken pressed keys and print keyLabels. lights and keyLabels are
 * filled from outside and only read here while painting.
 */
#include "ui/panels/ChordKeyboard.h"

#include "ui/kit/FaceImages.h"
#include "ui/kit/FaceLayout.h"
#include "ui/kit/Label.h"
#include "ui/kit/Palette.h"

namespace zembrik2ui {
namespace {

// White index of each pitch class, and for a black key that of its left neighbour.
constexpr int whiteIndex[12] = {0, 0, 1, 1, 2, 3, 3, 4, 4, 5, 5, 6};

// Used both as the octave number of middle C and as the base octave for key presses.
constexpr int middleCOctave = 5;

} // namespace

ChordKeyboard::ChordKeyboard(juce::MidiKeyboardState& keyboardState)
    : juce::MidiKeyboardComponent(keyboardState, horizontalKeyboard)
{
    setAvailableRange(layout::keyboardLowestNote, layout::keyboardHighestNote);
    setKeyWidth(layout::whiteKeyWidth);
    setBlackNoteWidthProportion(layout::blackKeyWidthRatio);
    // The black key's length is given as a fraction of the keyboard's height.
    setBlackNoteLengthProportion(layout::blackKeyLength / layout::keyboard.getHeight());
    setScrollButtonsVisible(false);
    setOctaveForMiddleC(middleCOctave);
    setKeyPressBaseOctave(middleCOctave);
    // The standalone program adds its own computer keys.
    clearKeyMappings();
    // The face images draw everything: no background, shadow, lines or overlays.
    for (const auto id : {whiteNoteColourId, shadowColourId, keySeparatorLineColourId, mouseOverKeyOverlayColourId,
                          keyDownOverlayColourId})
        setColour(id, juce::Colours::transparentBlack);
    setWantsKeyboardFocus(true);
}

juce::Range<float> ChordKeyboard::getKeyPosition(int midiNoteNumber, float width) const
{
    // Each octave spans 7 white widths, measured from note 0. Example: note 61 gives octave 5 and
    // pitch 1, white index 0, so the key starts at 35 widths; being black, it is centred at 36
    // widths.
    const int octave = midiNoteNumber / 12;
    const int pitch = midiNoteNumber % 12;
    const float whiteStart = (float) (7 * octave + whiteIndex[pitch]) * width;
    if (! juce::MidiMessage::isMidiNoteBlack(pitch))
        return {whiteStart, whiteStart + width};

    const float centre = whiteStart + width;
    // Clamped at zero so a negative proportion cannot turn the range inside out.
    const float half = std::max(width * getBlackNoteWidthProportion(), 0.0f) / 2.0f;
    return {centre - half, centre + half};
}

void ChordKeyboard::drawWhiteNote(int note, juce::Graphics& g, juce::Rectangle<float> area, bool isDown, bool,
                                  juce::Colour, juce::Colour)
{
    const auto o = origin();
    // area is in the keyboard's own coordinates; adding the component's position gives the face
    // coordinates that drawFaceImage takes along with the origin.
    const auto face = area + o;
    drawFaceImage(g, 0, face, o, 1.0f);
    // The glow image is blended at the note's light level and skipped entirely below
    // lightThreshold.
    if (lights[(size_t) note] > lightThreshold)
        drawFaceImage(g, 1, face, o, lights[(size_t) note]);

    if (isDown) {
        // A faint dark overlay, inset so the key's edges stay visible; the width and height clamp
        // at zero on tiny keys.
        g.setColour(juce::Colour(0x1a000000));
        g.fillRect(area.getX() + 0.6f, area.getY() + 2.0f, std::max(area.getWidth() - 1.2f, 0.0f),
                   std::max(area.getHeight() - 4.0f, 0.0f));
    }

    // The label sits 30 units above the key's bottom, in palette colour 1 at 0xcc alpha.
    drawLabel(g, keyLabels[(size_t) note], true, 7.0f, 1.0f, {area.getCentreX(), area.getBottom() - 30.0f}, 4,
              palette()[1].withAlpha((juce::uint8) 0xcc));
}

void ChordKeyboard::drawBlackNote(int note, juce::Graphics& g, juce::Rectangle<float> area, bool isDown, bool,
                                  juce::Colour)
{
    // Widened a little so it also covers the glow its white neighbours drew beside it.
    const auto o = origin();
    const auto face = area.withX(area.getX() - 0.7f).withWidth(area.getWidth() + 1.4f) + o;
    drawFaceImage(g, 0, face, o, 1.0f);
    if (lights[(size_t) note] > lightThreshold)
        drawFaceImage(g, 1, face, o, lights[(size_t) note]);

    if (isDown) {
        // A darker overlay than the white key's, drawn over the full height.
        g.setColour(juce::Colour(0x22000000));
        g.fillRect(area.getX() + 0.5f, area.getY(), std::max(area.getWidth() - 1.0f, 0.0f), area.getHeight());
    }

    // A smaller label, 10 units above the black key's bottom.
    drawLabel(g, keyLabels[(size_t) note], true, 6.0f, 1.0f, {area.getCentreX(), area.getBottom() - 10.0f}, 4,
              juce::Colour(0xccd8d6d0));
}

} // namespace zembrik2ui
