// The pitch path of one voice from where it is to the note it was given: an optional
// attack segment to an intermediate pitch, a hold there, and a last segment to the target,
// each shaped by a curve. Pitches are semitones on the MIDI note scale (60.0 = middle C).
#pragma once

#include "engine/planner/move_shapes.h"

#include <cstdint>

namespace zembrik::dsp {

// The defaults are those of a fresh voice: resting on middle C.
struct GlideRecord {
    double clock = 0.0;        // seconds since the record was set up
    double duration = 0.0;     // seconds; <= 0 means the pitch is the target at once
    double startDelay = 0.0;   // seconds before the pitch leaves startPitch (cascade)
    float startPitch = 0.0f;
    float midPitch = 0.0f;     // reached at the end of the attack part, held during the hold part
    float targetPitch = 60.0f;
    float attackPart = 0.0f;   // fraction of the duration from start to mid pitch (0 = no mid pitch)
    float holdPart = 0.0f;     // fraction of the duration spent at the mid pitch
    float shape = 0.5f;        // 0 ease-out cubic, 0.5 smootherstep, 1 ease-in cubic, blended between
    bool exponential = false;  // the last segment follows (2^(5u) - 1) / 31 instead of the shape
};

// What a chord change hands to setupGlide, the same for every voice of the change.
struct GlideSetup {
    double baseDuration = 0.0;     // seconds: the move time for a move effect, else the glide time
    bool wholeChordMove = false;   // the whole chord changed with a move effect on
    int32_t moveMode = kMoveNormal; // 0..4
    int32_t newNoteCount = 0;      // new notes of the change
    float excursionLimit = 0.0f;   // semitones a mid pitch may lie from the target; <= 0: no limit
    float topHub = 0.0f;           // pitch above the chord that "Sky" gathers at
    float shape = 0.5f;            // the glide curve setting
    float median = 0.0f;           // lower middle note of the chord
    float centre = 0.0f;           // mid-point of the chord's lowest and highest notes
    float cascade = 0.0f;          // 0..1: spread of the start delays of ordinary glides
    bool progressionPlaying = false;
};

// A record that sits on one pitch.
GlideRecord jumpGlide(float pitch);

// A single-segment glide with no delay.
GlideRecord plainGlide(float fromPitch, float toPitch, double durationSeconds, float shape);

// The pitch at the record's current clock. Pure.
float glideValue(const GlideRecord& glide);

// (clock - startDelay) / duration clamped to 0..1; 1 for a record without duration.
double glideProgress(const GlideRecord& glide);

// One internal sample of the clock (dt = 1 / internal rate); the clock stops once the glide
// is over. Returns true when the glide has finished (progress 1) after the step.
bool advanceGlide(GlideRecord& glide, double dtSeconds);

// Rebuilds the record of a voice for a chord change: from the voice's current pitch to
// targetPitch, index = the note's place (0-based, ascending) among the change's new notes.
// The caller sets the voice's moving flag and move mode when setup.wholeChordMove is set.
void setupGlide(GlideRecord& glide, const GlideSetup& setup, float targetPitch, int32_t index);

} // namespace zembrik::dsp
