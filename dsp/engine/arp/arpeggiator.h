// What the arpeggiator keeps between samples: each voice's gain and where it is heading,
// the step last handled and the voice that plays it.
#pragma once

#include "engine/voice_count.h"

#include <cstdint>

namespace zembrik::dsp {

struct Arpeggiator {
    float level[voiceCount] = {1, 1, 1, 1, 1, 1, 1, 1};  // arpeggiator gain of each voice
    float target[voiceCount] = {1, 1, 1, 1, 1, 1, 1, 1}; // above 0.5: on the current step
    int64_t stepIndex = -1;       // step last handled; -1: none yet
    int32_t voice = -1;           // voice of the current step; -1: none
    int32_t lastRandom = -1;      // voice the Random order picked at its previous step
    float compensation = 1.0f;    // 1..8: lets a short step reach full level
    // Every level and target is exactly 1, where a step leaves them as they are; cleared
    // whenever the arpeggiator plays.
    bool levelsAtOne = true;
};

} // namespace zembrik::dsp
