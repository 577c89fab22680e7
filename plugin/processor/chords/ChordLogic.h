#pragma once

#include "processor/parameters/CachedParameters.h"
#include "processor/chords/ChordState.h"
#include "processor/EditorLink.h"
#include "processor/chords/NoteList.h"
#include "zembrik_dsp.h"

#include <algorithm>
#include <array>

namespace zembrik2 {

// The velocity every chord source plays its notes with.
inline constexpr float chordVelocity = 0.8f;

// A note number brought into MIDI's range 0..127.
inline int clampNote(int note) { return std::clamp(note, 0, 127); }

// One chord pad of a scale: its numeral, its root above the key and its six-note voicing.
struct ChordRow {
    const char* numeral;
    int rootOffset;               // semitones from the key to the chord's root
    std::array<int, 6> intervals; // semitones above the root, ascending
    const char* quality;
    bool fixedRoot; // the root offset counts as 0
    bool flatRoot;  // the root is named with a flat
};

// The seven pads of the major (index 0) and the minor (index 1) scale.
extern const std::array<std::array<ChordRow, 7>, 2> padChordTable;

// For a key's pitch-class distance 0..11 above the key's root, the pad it plays in one-finger
// mode, or -1 outside the pad chords; major (index 0) and minor (index 1).
extern const std::array<std::array<int, 12>, 2> degreeTable;

// The six notes of pad 0..6 in this key (0 = C), octave and scale; empty for another pad.
NoteList chordNotes(int pad, int key, int octave, bool minor);

// What the chord sources play through, on the audio thread inside the processor's callback:
// the engine, the chord state, the flags the editor reads and the parameters that place the
// chords.
struct ChordPlayer {
    Engine* engine;
    ChordState& chords;
    EditorLink& link;
    const CachedParameters& parameters;
};

// Makes `notes` the chord held by one chord source, whose notes `store` keeps; publishes
// `pad` as the active pad.
void playChord(const ChordPlayer& player, const NoteList& notes, int pad, NoteList& store);

// Plays pad 0..6 in the current key, octave and scale into `store`.
void playPadChord(const ChordPlayer& player, int pad, NoteList& store);

// Plays the chord that one MIDI key selects in one-finger mode.
void playOneFingerChord(const ChordPlayer& player, int note);

// Plays step `step` of the playing progression; a step outside it only releases the old notes.
void playProgressionStep(const ChordPlayer& player, int step);

} // namespace zembrik2
