// The engine's smoothing state between render calls: the smoothed block settings, the cutoff
// and width, bend and wheel with their coefficients, the vibrato phases and the pitch offset
// they make, and the schedule of the voice filter updates.
#pragma once

#include <cstdint>

namespace zembrik::dsp {

// A block setting smoothed per sample; it takes its first target at once.
struct SmoothedValue {
    float value = 0.0f;
    bool initialised = false;
};

// The block settings the renderer smooths, in the order of Smoothers::smoothed.
enum SmoothedSetting : int {
    smoothDetune,
    smoothPulse,
    smoothResonance,
    smoothFilterEnv, // clamped -1..1
    smoothSub,
    smoothNoise,
    smoothVoiceLevel,
    smoothWash,
    smoothVibrato,
    smoothFilterVibrato,
    smoothedSettingCount
};

struct Smoothers {
    SmoothedValue smoothed[smoothedSettingCount];
    float blockCoef = 0.01f;            // 8 ms smoother of the block settings
    float toneCoef = 0.001f;            // 15 ms smoother of the cutoff and width
    float logCutoff = 12.6f;            // log2 of the voice filter cutoff in Hz
    float width = 1.0f;                 // stereo width 0..2
    bool toneWidthReady = false;        // logCutoff and width hold a target
    uint32_t filterCounter = 0;         // schedules the filter coefficient updates
    double vibratoPhase[2] = {0.0, 0.0}; // wheel vibrato (5.5 Hz), vibRate vibrato; cycles

    float bendValue = 0.0f, bendTarget = 0.0f;     // -1..1
    float wheelValue = 0.0f, wheelTarget = 0.0f;   // 0..1
    float pitchOffset = 0.0f;                      // semitones: bend and vibrato
    float bendCoef = 0.01f, wheelCoef = 0.001f, gainCoef = 0.001f;
};

} // namespace zembrik::dsp
