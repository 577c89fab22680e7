// What the engine shows rather than plays: the display gates of the voices, the detune each
// voice is shown with, the schedule of the UI ring's records, and the meters with the
// largest gain steps since they were last read.
#pragma once

#include "zembrik_dsp.h"

#include "engine/voice_count.h"

#include <cstdint>

namespace zembrik::dsp {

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
