// The piano keyboard along the bottom of the face. It plays into the processor's keyboard
// state like JUCE's keyboard, but its keys are pieces of the face images: the plate shows a
// key at rest and the lit plate, blended in at the key's light level, makes it glow.
#pragma once

#include <juce_audio_utils/juce_audio_utils.h>

#include <array>

namespace zembrik2ui {

class ChordKeyboard : public juce::MidiKeyboardComponent {
public:
    // Sets the face's range, key shape and colours; the layout sets the key width and bounds.
    explicit ChordKeyboard(juce::MidiKeyboardState& keyboardState);

    // Black keys sit centred on the boundary of their two white neighbours.
    juce::Range<float> getKeyPosition(int midiNoteNumber, float width) const override;

    void drawWhiteNote(int midiNoteNumber, juce::Graphics& g, juce::Rectangle<float> area, bool isDown,
                       bool isOver, juce::Colour lineColour, juce::Colour textColour) override;
    void drawBlackNote(int midiNoteNumber, juce::Graphics& g, juce::Rectangle<float> area, bool isDown,
                       bool isOver, juce::Colour noteFillColour) override;

    std::array<juce::String, 128> keyLabels;   // text on each note's key (the computer key)
    std::array<float, 128> lights{};           // glow level of each note, 0..1

    // Below this level a key draws no glow.
    static constexpr float lightThreshold = 0.003f;

private:
    juce::Point<float> origin() const { return getPosition().toFloat(); }
};

} // namespace zembrik2ui
