// The planner's voice handling: which voice a note takes, the random start state of a
// voice taken from idle, releases and attack restarts, and voice lists in pitch order.
#pragma once

#include "engine/math/rng.h"
#include "engine/voice/voices.h"
#include "zembrik_dsp.h"

#include <cstdint>

namespace zembrik::dsp {

// Voice indexes, at most all eight.
struct VoiceList {
    int index[voiceCount] = {};
    int count = 0;

    void add(int voice) { index[count++] = voice; }
};

// Active voices, lowest current pitch first; equal pitches keep voice order.
VoiceList activeVoicesByPitch(const Voices& voices);

// Sorts the list by each voice's snapshot pitch, lowest first; equal pitches keep their order.
void sortBySnapshotPitch(VoiceList& list, const Voices& voices);

// Sorts the list by each voice's glide target pitch, lowest first; equal pitches keep their
// order. The arpeggiator and the note effects rank the chord's notes this way.
void sortByTargetPitch(VoiceList& list, const Voices& voices);

// The voice for a note that needs one of its own: the first idle voice; else the quietest
// released voice; else the quietest voice of all (ties go to the lower index).
int pickVoice(const Voices& voices);

// Random start state of a voice taken from idle: saw, unison and drift phases, drawn from
// the engine's generator with the block's oscillator phase settings.
void initVoice(Voice& voice, Rng& rng, const OscParams (&osc)[voiceOscillatorCount]);

// Lets go of the voice's note: its envelope (if running) goes into release now.
void releaseVoice(Voice& voice, uint64_t sampleClock);

// The envelope starts again from its attack, at the normal release speed.
void restartAttack(Voice& voice);

// The voice is taken over by a new voice life: the published generation counter moves on.
void advanceGeneration(Voice& voice);

// How the FM envelopes of a restarted note reach 1: at once, for a voice that starts from
// silence or an arpeggiator step; or rising over a few milliseconds, for a voice that sounds
// on into its new note at a chord change, where a jump of the FM index would click.
enum class FmRestart : uint8_t { jump, rise };

// The filter envelope and the two FM envelopes start again with the new note.
void restartNoteEnvelopes(Voice& voice, FmRestart fm);

// A voice that was idle starts its filters from rest.
void clearFilterState(Voice& voice);

} // namespace zembrik::dsp
