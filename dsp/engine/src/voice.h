// One of the engine's eight voices: what the planner gives it and what the renderer
// keeps while it sounds. A default-constructed voice is a freshly built, idle voice.
#pragma once

#include "glide.h"

#include <cstdint>

namespace zembrik::dsp {

enum EnvelopeStage : uint8_t { envIdle = 0, envAttack = 1, envDecay = 2, envSustain = 3, envRelease = 4 };

struct Voice {
    // Plan side
    bool active = false;        // sounding or releasing
    bool gate = false;          // its note is held
    bool moving = false;        // performing a move effect
    int32_t mode = 0;           // move mode of the current move glide
    int32_t note = 60;
    int32_t generation = 0;     // +1 whenever the voice takes a new note
    uint64_t releaseStamp = 0;  // sample clock when released
    GlideRecord glide = jumpGlide(60.0f);

    // Envelope (times in seconds, levels 0..1)
    float envAttack = 0.003f, envDecay = 0.4f, envSustain = 1.0f, envRelease = 0.9f;
    double envRate = 48000.0;   // internal rate the coefficients below were computed for
    float envValue = 0.0f;
    float envStep = 0.01f;      // attack increment per sample
    float decayCoef = 0.999f, releaseCoef = 0.999f, killCoef = 0.99f;
    uint8_t envStage = envIdle;
    bool fastRelease = false;

    float drift = 0.0f;         // smoothed drift signal -1..1
    float level = 0.0f;         // smoothed envelope gain after the last sample
    float gain = 1.0f, targetGain = 1.0f;
};

} // namespace zembrik::dsp
