// The chord planner: when the chord window closes it maps the held notes onto the voices,
// and sets up how each voice travels to its note.
#pragma once

#include "engine/planner/chord_window.h"
#include "engine/planner/note_effects.h"
#include "engine/math/rng.h"
#include "engine/voice/voices.h"
#include "zembrik_dsp.h"

#include <cstdint>

namespace zembrik::dsp {

// What the planner works on. It reads the block's settings and the notes the chord window
// gathered; it gives the voices their notes, keeps the chord window's countdown, burst and
// merge state, draws the random start of a voice taken from idle from the generator, ranks
// the voices again for the note effects and counts the sample clock on.
struct PlannerPieces {
    ChordWindow& chord;
    Voices& voices;
    NoteRanks& ranks;
    Rng& rng;
    uint64_t& sampleClock;        // internal samples since preparation
    const EngineParams& settings;
};

// One internal sample of the chord window: counts it down and plans the chord in the
// sample in which it reads 0; then advances the burst counter and the sample clock.
// Returns whether it planned.
bool stepChordWindow(const PlannerPieces& planner);

// Plans the chord of the current note set: a fresh chord, a chord change, or the release
// of every held voice when no note is left. While a note effect is on, the voices are then
// ranked again for it.
void planChord(const PlannerPieces& planner);

} // namespace zembrik::dsp
