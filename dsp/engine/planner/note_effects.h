// The note effects: a vibrato and a rhythmic volume dip on chosen notes of the held chord
// (or on all of them), each fading in and out at set times after the note began. A note is
// chosen by its rank among the chord's voices ordered by glide target pitch. Times are in
// seconds at the internal rate, song positions and periods in beats.
#pragma once

#include "engine/voice/voices.h"
#include "zembrik_dsp.h"

#include <cstdint>

namespace zembrik::dsp {

// Values of nvNote and nlNote. Values above TOP choose the voice of rank value - 1.
enum NoteChoice : int32_t { noteAll = 0, noteLow = 1, noteSecond = 2, noteThird = 3, noteFourth = 4, noteTop = 5 };

inline constexpr uint8_t kNoRank = 0xFF;

// Each voice's rank among the chord's voices ordered by glide target pitch.
struct NoteRanks {
    uint8_t rank[voiceCount] = {kNoRank, kNoRank, kNoRank, kNoRank, kNoRank, kNoRank, kNoRank, kNoRank};
    uint8_t count = 0; // voices that have a rank
};

// Either effect has a depth above 0 (a non-finite depth counts as 0).
bool noteEffectsOn(const EngineParams& settings);

// Ranks the voices that are active and gated (all active voices when none is gated) by glide
// target pitch, lowest 0, equal pitches in voice order; every other voice gets kNoRank.
void rankNotes(NoteRanks& ranks, const Voices& voices);

// Whether the note choice picks a voice of this rank among rankCount ranked voices.
bool noteChosen(int32_t choice, uint8_t rank, uint8_t rankCount);

// Fade-in from start to start + ramp and, when end < 8, fade-out from end - ramp to end,
// both along a smootherstep; 0 outside the window. An end of 8 s or more never fades out.
float noteWindow(float t, float start, float end, float rampSeconds);

// The place 0..1 of a song position within the volume pulse's period, before the song start too.
double pulsePhase(double songPositionBeats, double periodBeats);

// The volume pulse over one period: a 6 % rise, held to half the period, a 6 % fall, then 0.
float notePulse(double phase);

// What the note effects need over one render call.
struct NoteEffectsSetup {
    bool on = false;               // either effect runs
    double secondsPerSample = 0.0; // 1 / internal rate
    int32_t vibratoNote = noteTop;
    float vibratoDepth = 0.0f;     // semitones; 0: no vibrato
    double vibratoIncrement = 0.0; // cycles per sample
    float vibratoStart = 0.0f, vibratoEnd = 8.0f; // seconds after the note began
    int32_t volumeNote = noteAll;
    float volumeDepth = 0.0f;      // 0: no volume pulse
    double volumePeriod = 1.0;     // beats
    float volumeStart = 0.0f, volumeEnd = 8.0f;   // seconds after the note began
};

NoteEffectsSetup prepareNoteEffects(const EngineParams& settings, double rate);

// A voice's note effects for one sample.
struct NoteEffectValues {
    float pitchOffset = 0.0f; // semitones of note vibrato
    float volume = 1.0f;      // factor on the voice's output
};

// One sample of a voice's note time and note effects, with the voice's rank and the pulse of
// this sample. The note time starts again whenever the voice's target or generation changes.
NoteEffectValues advanceNoteEffects(Voice& voice, uint8_t rank, uint8_t rankCount, const NoteEffectsSetup& setup,
                                    float pulse);

} // namespace zembrik::dsp
