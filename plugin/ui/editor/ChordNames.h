// Names of chords as the face shows them (Cmaj9, Ebmaj9, F#m9, C/E): the pads' chords are
// named from their row of the pad chord table, progression chords are recognised from their
// notes, and an out-of-scale one-finger chord gets the tonic quality on its own root.
#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace zembrik2ui {

// Twelve note names, index = pitch class, C = 0.
using NoteNames = std::array<const char*, 12>;

inline constexpr NoteNames sharpNames{"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
inline constexpr NoteNames flatNames{"C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "B"};
// The spelling of recognised chords, which carry no key: the commoner name of each black key.
inline constexpr NoteNames stepNoteNames{"C", "C#", "D", "Eb", "E", "F", "F#", "G", "Ab", "A", "Bb", "B"};

// The names that follow the accidentals of the key's signature. Any key is taken modulo 12.
const NoteNames& keySpelling(int key, bool minor);

// One chord quality: its text and its intervals above the root as a set of pitch classes
// (bit i = i semitones above the root).
struct ChordQuality {
    const char* text;
    uint16_t intervals;
};

// The 27 qualities recognition knows, in priority order (earlier rows win ties).
const std::array<ChordQuality, 27>& chordQualities();

// What naming a pad chord needs of its row in the pad chord table.
struct PadChordSpelling {
    int rootOffset;       // semitones from the key to the chord's root
    const char* quality;  // text after the root name
    bool flatRoot;        // the root is always named with flats
};

// The name of a pad chord in a key and scale: root name + quality, no separator.
juce::String chordName(const PadChordSpelling& chord, int key, bool minor);

// The name of the chord the notes form, with "/bass" when the root is not the lowest note;
// the bass name alone when no quality fits. Empty for no notes.
juce::String recogniseChord(const std::vector<int>& notes);

// The processor's chord sources as read for one paint. Indices are as read, not yet checked.
struct SoundingChord {
    int key = 0;
    bool minor = false;
    int activePad = -1;                         // pad chord that sounds, or < 0
    std::span<const PadChordSpelling> padChords; // the seven pads of the current scale
    int progressionStep = -1;                   // progression step that sounds, or < 0
    const std::vector<int>* stepNotes = nullptr; // that step's notes; null when the indices name no step
    int oneFingerOutOfScale = -1;               // pitch class of an out-of-scale one-finger chord, or < 0
};

// The chord screen's header text: the pad chord first, then the progression step, then an
// out-of-scale one-finger chord; empty when none sounds or the one that does cannot be named.
juce::String currentChordText(const SoundingChord& sounding);

} // namespace zembrik2ui
