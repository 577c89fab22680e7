// A factory progression as a Standard MIDI File that the player drags onto a host's track:
// its chords as plain notes on a grid of whole beats, so that they line up with the bars.
#pragma once

#include "processor/chords/Progressions.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace zembrik2 {

inline constexpr int midiFileTicksPerBeat = 960;

// Where each chord of a progression lies on the grid, in beats.
struct ProgressionGrid {
    int unit = 2;             // grid unit in beats: 2, 4, 8 or 16
    std::vector<int> starts;  // the beat each step starts on, the first at 0
    int end = 0;              // the beat the last step ends on
};

// Step lengths are read at 120 beats per minute; the unit is the one among 2, 4, 8 and 16
// beats closest to the median step length on a logarithmic scale (a tie keeps the smaller),
// and every step lasts a whole number of units, at least one.
ProgressionGrid progressionGrid(const Progression& progression);

// The file's only track: a 4/4 time signature and the track name "Zembrik - " + title at 0,
// then each step's notes on MIDI channel 1, velocity 100, from its start to the next step's.
juce::MidiMessageSequence progressionSequence(const Progression& progression);

// Writes the Standard MIDI File of progression (format 1, one track, 960 ticks per quarter
// note, no tempo event) to out; false when out failed.
bool writeProgressionMidi(const Progression& progression, juce::OutputStream& out);

// Writes progression index (kept within the factory table) as "Zembrik - <title>.mid" into
// this user's private folder of the temporary folder, replacing an earlier file at once, and
// returns it; error empty. When anything failed, error holds the player's text and the file
// is invalid, so that no stale or foreign file is ever handed on.
juce::File writeProgressionMidiFile(juce::String& error, int index);

} // namespace zembrik2
