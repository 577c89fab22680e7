// The shapes of the move effects: where each mode gathers the voices, how their glides are
// divided and how the durations spread over the chord. The planner's fresh chords and the
// glides of chord changes both read them here.
#pragma once

#include <cstdint>

namespace zembrik::dsp {

// Values of the "move" setting: which move effect a whole-chord change performs.
inline constexpr int32_t kMoveNormal = 0;
inline constexpr int32_t kMoveEclipse = 1;
inline constexpr int32_t kMoveSky = 2;
inline constexpr int32_t kMoveRiser = 3;
inline constexpr int32_t kMoveFold = 4;
inline constexpr int32_t kMoveModeCount = 5;

struct MoveShape {
    // Share of a move glide spent reaching the hub pitch (from where the voice is, at a chord
    // change; a fresh chord starts at the hub, except Eclipse, which gathers there from its
    // two outer hubs), and the share then held there.
    float attackPart;
    float holdPart;
    bool exponential;         // the last segment rises slowly, then steeply
    // How the durations spread, as a fraction of the move time: Eclipse per note away from
    // the middle of the chord, Sky per note below the top one, Fold per octave away from the
    // median note.
    double stagger;
    // An ordinary change while a progression plays borrows the move's path: share of the
    // glide to its intermediate pitch (Riser and Fold only; 0 for the others).
    float progressionAttackPart;
};

inline constexpr MoveShape kMoveShapes[kMoveModeCount] = {
    /* Normal  */ {0.0f, 0.0f, false, 0.0, 0.0f},
    /* Eclipse */ {0.516f, 0.097f, false, 0.015, 0.0f},
    /* Sky     */ {0.22f, 0.0f, false, 0.05, 0.0f},
    /* Riser   */ {0.2f, 0.0f, true, 0.0, 0.3f},
    /* Fold    */ {0.3f, 0.0f, false, 0.03, 0.5f},
};

// The hub pitches, in semitones from the chord: Eclipse gathers the lower half from below
// its centre and the upper half from above it; Sky drops every voice from above its top note.
inline constexpr float kEclipseLowHubBelowCentre = 31.0f;
inline constexpr float kEclipseHighHubAboveCentre = 28.0f;
inline constexpr float kSkyHubAboveTop = 23.0f;
inline constexpr float kSkyHubHighest = 124.0f;
// Riser climbs into each note from an octave below it; in a progression from a fifth below
// the lower of the voice's old and new pitch.
inline constexpr float kRiserDropSemitones = 12.0f;
inline constexpr float kProgressionRiserDropSemitones = 7.0f;

// The duration of a move glide of mode `mode` (1..4) for note `note` at place `index`
// (ascending, 0-based) among `count` notes, from the move time in seconds.
double moveDuration(int32_t mode, double moveTime, int32_t count, int32_t index, float note, float median);

} // namespace zembrik::dsp
