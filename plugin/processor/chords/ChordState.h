#pragma once

#include "processor/chords/NoteList.h"

#include <array>
#include <bitset>

namespace zembrik2 {

// The audio thread's chord and progression state: what each chord source holds in the
// engine, the key, octave and scale the chords were built in, the notes played directly and
// the progression that plays. Only the audio thread touches it once processing has started;
// prepareToPlay, which never runs beside a block, starts it afresh.
struct ChordState {
    ChordState() { resetNoteMap(); }

    // What prepareToPlay clears: the chords are forgotten without note-offs (the engine is
    // prepared afresh beside them), and the next block takes the key as its first.
    void restart()
    {
        lastPad = -1;
        padChordNotes.clear();
        oneFingerNotes.clear();
        oneFingerNote = -1;
        lastKey = -1;
        resetNoteMap();
        heldNotes.reset();
    }

    // The pad whose chord sounds, -1 none.
    int lastPad = -1;
    NoteList padChordNotes;
    NoteList oneFingerNotes;
    int oneFingerNote = -1; // the key that holds the one-finger chord, -1 none

    // The key, octave and scale of the last block; -1 before the first.
    int lastKey = -1;
    int lastOctave = 0;
    bool lastMinor = false;

    // For each received key, the note it sounds (moved by the octave), -1 once a chord took it.
    std::array<int, 128> noteMap{};
    std::bitset<128> heldNotes;
    // Note-ons that were a number key's pad choice arriving again as MIDI; their note-offs too
    // are ignored.
    std::bitset<128> ignoredNotes;

    // The progression player: the progression that plays (-1 none), its next step, the
    // seconds since it started and the chord of its current step.
    int playingProgression = -1;
    int nextStep = 0;
    double progressionTime = 0.0;
    NoteList progressionNotes;

private:
    void resetNoteMap()
    {
        for (size_t i = 0; i < noteMap.size(); ++i)
            noteMap[i] = static_cast<int>(i);
    }
};

} // namespace zembrik2
