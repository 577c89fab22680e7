// What the planner knows about the chord it plans: the notes it keeps of the note set and
// the values derived from them and from the block's settings.
#pragma once

#include "engine/planner/chord_window.h"
#include "engine/planner/move_shapes.h"
#include "zembrik_dsp.h"

#include <cstdint>

namespace zembrik::dsp {

constexpr int maxChordNotes = 8;

// At most eight notes, ascending.
struct ChordNotes {
    int32_t notes[maxChordNotes] = {};
    int count = 0;
};

// The notes of heldMask | sustainedMask, ascending. Of more than eight notes the eight
// kept are: held notes before notes that are only sustained, then the newer note-on first,
// then the lower note first.
ChordNotes selectNotes(const ChordWindow& window);

struct ChordPlan {
    ChordNotes chord;          // not empty
    float median = 0.0f;       // lower middle note
    float centre = 0.0f;       // half-way between the lowest and the highest note
    float lowHub = 0.0f;       // where the lower half of an "Eclipse" chord starts
    float highHub = 0.0f;      // where the upper half of an "Eclipse" chord starts
    float topHub = 0.0f;       // the pitch above the chord that "Sky" falls from
    float excursionLimit = 0.0f; // semitones a move glide may stray from its note; 0: no limit
    int32_t moveMode = kMoveNormal; // the "move" setting clamped to 0..4
    bool moveOn = false;       // a move effect is chosen and its time is not negligible
    bool moving = false;       // this chord moves: a move effect that works on it
    bool progression = false;  // a factory progression is playing
};

ChordPlan describeChord(const EngineParams& settings, const ChordNotes& chord);

// How far (semitones) move glides may stray from their notes so that a hosted instrument
// driven by pitch bend can follow them; 0 when no hosted instrument bends.
float excursionLimitFor(float hostedBendLimit);

// pitch kept within limit of target; unchanged when limit is 0.
float limitExcursion(float pitch, float target, float limit);

// A voice's gain for the velocity 0..1 of its note; amount 1 is full velocity sensitivity.
float velocityGain(float velocity, float amount);

// The velocity gain of a note as it was last pressed, with the block's velocity amount.
float noteGain(const ChordWindow& chord, float velocityAmount, int32_t note);

} // namespace zembrik::dsp
