// What the chord window gathers between plans: the keys down and sustained with when and how
// hard each was pressed, the countdown of the window that collects them into one chord, and
// the windows, in internal samples, that decide how the planner treats the next chord (a
// burst of notes, a merge with the previous chord, recruiting a released voice).
#pragma once

#include "engine/planner/note_set.h"

#include <cstdint>

namespace zembrik::dsp {

struct ChordWindow {
    uint64_t noteStamp[128] = {};       // the engine's sample clock at each note's last note-on
    float noteVelocity[128] = {};       // 0..1
    NoteSet heldMask;                   // keys down
    NoteSet sustainedMask;              // keys released while the pedal was down
    bool sustainOn = false;

    uint64_t windowStart = 0;           // sample clock at which the open window opened
    uint64_t snapshotStart = 0;         // windowStart of the change the voices' snapshot belongs to

    int32_t windowLength = 512;
    int32_t countdown = -1;             // -1: idle
    int32_t burstWindow = 2400;
    int32_t samplesSinceBurst = 1 << 30;
    int32_t mergeWindow = 2880;
    int32_t recruitWindow = 3840;
    bool mergeArmed = false;
};

} // namespace zembrik::dsp
