// What the renderer works out for each voice over a run of samples before the voice's
// oscillators run: the values of each sample that the oscillators, the filter and the gain
// take, and the noise drawn for it.
#pragma once

#include "voice_count.h"
#include "voice_osc_state.h"

#include <cstddef>

namespace zembrik::dsp {

// The longest run of internal samples the voices are rendered over at once.
inline constexpr size_t kRunLength = 64;

// One voice of those whose oscillators run side by side, a lane per voice: its built-in
// oscillator's state, and its inputs over the samples it sounds.
struct OscillatorLane {
    VoiceOscillatorState* state;
    const VoiceOscillatorInputs* in; // in[0 .. length)
    size_t length;                   // at most the run's count
};

// One sample of a stereo bus of every voice, a lane per voice: the form in which the saw
// stacks give their samples and the voice filters take them.
struct StereoLanes {
    alignas(32) float left[voiceCount];
    alignas(32) float right[voiceCount];
};

struct VoiceRunValues {
    size_t length = 0;                            // samples the voice sounds in the run
    VoiceOscillatorInputs oscillator[kRunLength]; // what the oscillators take in each sample
    float semitones[kRunLength];                  // sounding pitch
    float filterEnv[kRunLength];                  // filter envelope after its step
};

} // namespace zembrik::dsp
