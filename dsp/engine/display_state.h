// What the engine shows rather than plays: the display gates of the voices, the detune each
// voice is shown with, the schedule of the UI ring's records, and the meters with the
// largest gain steps since they were last read.
#pragma once

#include "zembrik_dsp.h"

#include "engine/voice_count.h"

#include <cstdint>

namespace zembrik::dsp {

// What a voice snapshot shows of one voice, taken from it at the snapshot's sample.
struct ShownVoice {
    float glide = 0.0f;  // the glide's pitch, semitones
    float drift = 0.0f;  // the smoothed drift
    float level = 0.0f;  // the smoothed envelope gain
    float detune = 0.0f; // the detune shown, cents
    uint32_t jumps = 0;
    bool active = false;
};

// What it shows all voices with: the offsets of their pitches and, per voice, the
// arpeggiator's level and the display gate.
struct ShownShared {
    float pitchOffset = 0.0f; // bend and vibratos, semitones
    float wash = 0.0f;        // the smoothed wash
    float arpLevel[voiceCount] = {};
    float gateDecay[voiceCount] = {};
    uint8_t sounding[voiceCount] = {};
};

struct DisplayState {
    float detuneShown[voiceCount] = {}; // each voice's effective detune, cents
    float gateDecay[voiceCount] = {};   // 1 while a voice sounds, then decays (120 ms)
    float strike[voiceCount] = {};      // 1 once a voice sounded since the last meters
    uint8_t sounding[voiceCount] = {};  // the voice sounds this sample

    uint32_t uiInterval = 48;           // internal samples between ring records
    uint32_t uiCounter = 0;
    uint32_t uiRecordCount = 0;         // ring records written since construction

    float gainStepPeaks[2] = {0.0f, 0.0f}; // largest one-sample rise and fall of a voice gain
    EngineMeters meters{};
};

} // namespace zembrik::dsp
