// The editor timer's work on the chord screen and the keyboard lights, on plain state: the
// colour amount and the sparks when the filter opens, the status line, the voice history
// drained from the processor's record ring, and the glow of the chord keyboard's keys.
#pragma once

#include "ui/screen/ScreenState.h"
#include "zembrik_dsp.h"

#include <array>
#include <bitset>
#include <cstdint>

namespace zembrik2ui {

// The screen never holds more sparks than this.
inline constexpr size_t maxSparks = 220;

// The screen's colour amount for a "tone" cutoff: 0 at 250 Hz and below, 1 at 16 kHz and above.
float colourTarget(float toneHz);

// Moves the colour amount towards the cutoff's and throws sparks from the audible voices when
// it rose quickly; then moves the sparks. True when the screen must repaint.
bool stepColourAndSparks(ScreenState& screen, float toneHz);

// Whether the colour amount moved enough from before to after to show on the screen.
bool colourMoved(float before, float after);

// The status line: CPU, its peak, the sample rate and block size, the latency. Empty when
// the rate is not known.
juce::String statusLine(double sampleRate, int blockSize, int latencySamples, float cpuLoad, float cpuPeak);

// Counts a tick and rebuilds the status line every 15th; true when it changed.
bool stepStatus(ScreenState& screen, double sampleRate, int blockSize, int latencySamples, float cpuLoad,
                float cpuPeak);

// Reads the records written since the last call (at most the newest capacity - 64, so the
// writer's records are never touched) into the history, one column per 1/60 s of audio,
// records the arpeggiator's notes in note mode and follows the pitch range. capacity must be
// a power of two above 64. True when the screen must repaint.
bool drainVoiceRing(ScreenState& screen, const UiRingRecord* ring, uint32_t capacity, uint32_t writeCount,
                    bool noteMode);

using NoteSet = std::bitset<128>;

// The notes the keyboard lights: in note mode the note of each voice that gated in the newest
// column, otherwise the held notes (bit n of the two words: low word notes 0..63).
NoteSet litNotes(const ScreenState& screen, bool noteMode, const std::array<float, 8>& voiceNotes,
                 uint64_t heldLow, uint64_t heldHigh);

// Lit keys glow at once, unlit ones fade by 35 % a tick. True when any light changed.
bool stepLights(std::array<float, 128>& lights, const NoteSet& lit);

} // namespace zembrik2ui
