// The arpeggiator: plays the held chord's voices one at a time, in a chosen order, on a grid
// of steps that follows the host's beats (synced) or runs at its own speed (free). Each
// sample it decides which voice should sound, fades every voice's arpeggiator level toward
// that, and keeps the per-voice display gates that the UI ring and the meters report.
// Positions are in the units of the block's arpPosition; times in seconds at the internal rate.
#pragma once

#include "engine/arp/arpeggiator.h"
#include "engine/display_state.h"
#include "engine/planner/planner_voices.h"

#include <cstddef>
#include <cstdint>

namespace zembrik::dsp {

// Values of arpPattern; any other value plays Up.
enum ArpPattern : int32_t { arpUp = 0, arpDown = 1, arpUpDown = 2, arpConverge = 3, arpRandom = 4 };

// Where a position falls on the step grid.
struct ArpGridPoint {
    int64_t step = 0; // floor(position / stepLength), saturated to the 64-bit range; NaN gives 0
    bool on = false;  // within the first `gate` fraction of its step
};
ArpGridPoint arpGridAt(double position, double stepLength, float gate);

// The list index that the step plays among count >= 1 voices ordered by pitch, for the
// fixed orders Up, Down, Up-Down and Converge (bottom, top, second, second from top, ...);
// Random and unknown patterns give Up. The orders repeat every 100000 steps and run on
// through negative steps as through positive ones.
int arpOrderIndex(int32_t pattern, int64_t step, int count);

// The Random order: a list index drawn from rng whose voice is not lastRandom (a list of one
// voice gives that voice). lastRandom becomes the voice picked.
int arpRandomIndex(Rng& rng, const VoiceList& list, int32_t& lastRandom);

// The gain that lets a voice reach full level within a step's gate time although its
// arpeggiator level rises with the attack: 1 / (1 - exp(-T / tau)) for the gate time
// T = stepLength x gate / positionsPerSecond seconds and tau = attack / 3, clamped to 1..8.
float arpCompensationFor(double stepLength, float gate, double positionsPerSecond, float attackSeconds);

// What the gates need over one render call.
struct ArpCallSetup {
    bool on = false;           // the arpeggiator plays
    int32_t pattern = arpUp;   // the order of its steps (arpPattern)
    float rise = 0.0f;         // per-sample pole of a rising level (attack / 3, at least 2 ms)
    float fall = 0.0f;         // per-sample pole of a falling level (release / 6.9, at least 2 ms)
    float gateDecayMul = 1.0f; // per-sample fall of a display gate (120 ms time constant)
};

// Once per call: the call's factors; also stores the step compensation in the arpeggiator.
ArpCallSetup prepareArpeggiator(Arpeggiator& arp, const EngineParams& settings, double rate);

// A new step: its voice is chosen among the gated voices (none when no voice is gated), in
// the pattern's order (Random draws from rng), and starts its note again.
void startArpStep(Arpeggiator& arp, Voices& voices, Rng& rng, int32_t pattern, int64_t step);

// The grid point of the block's arpeggiator position now.
inline ArpGridPoint arpPointNow(const EngineParams& settings)
{
    return arpGridAt(settings.arpPosition, settings.arpStep, settings.arpGate);
}

// One internal sample of the levels, before the positions advance. While the arpeggiator is
// on, a new step at point starts (startArpStep) and the targets follow the point; while it is
// off every target is 1 and point is not read. Gives the voices the arpeggiator lets sound in
// this sample, one bit per voice (voiceBit): all of them while it is off.
uint8_t runArpeggiatorLevels(Arpeggiator& arp, Voices& voices, Rng& rng, const ArpCallSetup& setup,
                             ArpGridPoint point);

// count internal samples of the display gates `sounding`, `strike` and `gateDecay`: in
// sample k the voices whose bit is set in sounding[k] (keyed and let sound by the
// arpeggiator) show sounding.
void updateDisplayGates(DisplayState& display, const uint8_t* sounding, size_t count, float gateDecayMul);

// The voices that are active and gated, one bit per voice.
uint8_t keyedVoices(const Voices& voices);

} // namespace zembrik::dsp
