// The block's MIDI as the instrument plays it, and what one message does to the engine and
// the chord state.
#include "processor/chords/ChordLogic.h"
#include "processor/Zembrik2Processor.h"

#include <algorithm>

namespace zembrik2 {

namespace {

// A note-on this soon after the editor chose a pad from a number key is that key press
// arriving again as MIDI.
constexpr uint32_t padKeyEchoMilliseconds = 120;

void releaseOneFingerChord(Zembrik2Processor& p)
{
    for (const int note : p.chords.oneFingerNotes)
        engine_note_off(p.engine, note);
    p.chords.oneFingerNotes.clear();
}

// A message of one to three bytes on a channel: notes, controllers, programs, pressure and
// bend. Everything the instrument plays is one.
bool isChannelMessage(const juce::MidiMessageMetadata& event)
{
    return event.numBytes <= 3 && event.data[0] >= 0x80 && event.data[0] < 0xf0;
}

} // namespace

void Zembrik2Processor::collectBlockMidi(const juce::MidiBuffer& midi, int numSamples)
{
    blockMidi.clear();
    for (const auto event : midi)
        if (isChannelMessage(event))
            blockMidi.addEvent(event.data, event.numBytes, event.samplePosition);
    keyboardState.processNextMidiBuffer(blockMidi, 0, numSamples, true);
}

void Zembrik2Processor::handleMidiEvent(const juce::MidiMessage& m)
{
    // A data byte can carry a note number up to 255; no note-on or note-off outside the MIDI
    // range may reach the per-note tables.
    if ((m.isNoteOn() || m.isNoteOff()) && !juce::isPositiveAndBelow(m.getNoteNumber(), 128))
        return;

    if (m.isNoteOn()) {
        const int note = m.getNoteNumber();
        const auto index = static_cast<size_t>(note);
        if (juce::Time::getMillisecondCounter() - link.lastPadKeyTime.load() < padKeyEchoMilliseconds) {
            chords.ignoredNotes[index] = true;
            return;
        }
        chords.ignoredNotes[index] = false;
        if (cached["oneFinger"].on()) {
            chords.oneFingerNote = note;
            playOneFingerChord(chordPlayer(), note);
            return;
        }
        const int sounding = std::clamp(note + 12 * cached["octave"].whole(), 0, 127);
        chords.noteMap[index] = sounding;
        chords.heldNotes[index] = true;
        engine_note_on(engine, sounding, m.getVelocity() / 127.0f);
        return;
    }

    if (m.isNoteOff()) {
        const int note = m.getNoteNumber();
        const auto index = static_cast<size_t>(note);
        if (chords.ignoredNotes[index]) {
            chords.ignoredNotes[index] = false;
            return;
        }
        if (chords.heldNotes[index] && chords.noteMap[index] >= 0) {
            engine_note_off(engine, chords.noteMap[index]);
            chords.heldNotes[index] = false;
        }
        // Released whatever the mode is now: switching one-finger mode off while its key is
        // down must not leave the chord hanging.
        if (note == chords.oneFingerNote) {
            releaseOneFingerChord(*this);
            chords.oneFingerNote = -1;
            link.oneFingerOutOfScale = -1;
            if (chords.lastPad < 0)
                link.activePad = -1;
        }
        return;
    }

    if (m.isController()) {
        const int controller = m.getControllerNumber();
        const int value = m.getControllerValue();
        if (controller == 64) {
            engine_set_sustain(engine, value >= 64);
        } else if (controller == 1) {
            engine_set_mod_wheel(engine, value / 127.0f);
        } else if (controller == 120 || controller == 123) {
            // The engine releases everything; pad chords and the progression stay.
            engine_all_notes_off(engine);
            chords.oneFingerNotes.clear();
            chords.heldNotes.reset();
            chords.oneFingerNote = -1;
            link.oneFingerOutOfScale = -1;
        }
        return;
    }

    if (m.isPitchWheel())
        engine_set_pitch_bend(engine, (m.getPitchWheelValue() - 8192) / 8192.0f);
}

} // namespace zembrik2
