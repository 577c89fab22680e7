// The voice filter: a trapezoidal state-variable filter on both channels, low-pass,
// band-pass or high-pass, whose damping follows the resonance setting.
#pragma once

#include "engine/voice/voice.h"

#include <cstdint>
#include <limits>

namespace zembrik::dsp {

enum VoiceFilterType : int32_t { filterLowPass = 0, filterBandPass = 1, filterHighPass = 2 };

// Damping of the voice filter for a resonance 0..1: 1 / (0.55 + 11.45 r^2).
float filterDamping(float resonance);

// tan x for 0 <= x < 1.5 (the library answers outside), within 5e-15 relative (a float
// coefficient rounds it away): the filter works out its coefficients every fourth sample.
double tanSeries(double x);

// Computes the voice filter coefficients for a cutoff in Hz, held within 20 Hz and
// 0.45 x rate, and stores the cutoff used.
void setVoiceFilter(Voice& voice, float cutoffHz, float damping, double rate);

// The coefficients of a voice's last update and what they were worked out from: the same
// log2 cutoff, damping and rate give the same coefficients, which are then copied rather
// than worked out again (the filter envelope and the cutoff settle while a note is held).
struct VoiceFilterMemo {
    float logCutoff = std::numeric_limits<float>::quiet_NaN(); // log2 Hz before the limits; NaN: none
    float damping = 0.0f;
    double rate = 0.0;
    float cutoff = 0.0f, a1 = 1.0f, a2 = 0.0f, a3 = 0.0f;
};

// Sets the voice filter for a cutoff of 2^logCutoff Hz and keeps the inputs and the result in
// the memo.
void setVoiceFilterAndMemo(Voice& voice, VoiceFilterMemo& memo, float logCutoff, float damping, double rate);

// Sets the voice filter for a cutoff of 2^logCutoff Hz, from the memo when it holds the same
// inputs; keeps the memo. Inline: the memo holds while a note is held, and then this is a
// few compares and copies.
inline void setVoiceFilterAt(Voice& voice, VoiceFilterMemo& memo, float logCutoff, float damping, double rate)
{
    if (logCutoff == memo.logCutoff && damping == memo.damping && rate == memo.rate) {
        voice.cutoff = memo.cutoff;
        voice.filterA1 = memo.a1;
        voice.filterA2 = memo.a2;
        voice.filterA3 = memo.a3;
        return;
    }
    setVoiceFilterAndMemo(voice, memo, logCutoff, damping, rate);
}

// One sample of the filter on both channels, with the coefficients a1..a3 and the integrator
// states (as Voice::filterState) given, or those of the voice. Any other type than band-pass
// or high-pass is a low-pass. Inline: it runs for every voice and sample.
inline StereoSample runVoiceFilter(float (&state)[4], float a1, float a2, float a3, StereoSample x, int32_t type,
                                   float damping)
{
    const float input[2] = {x.left, x.right};
    float bp[2], lp[2];
    for (int c = 0; c < 2; ++c) {
        float& s1 = state[c];
        float& s2 = state[2 + c];
        const float d = input[c] - s2;
        bp[c] = a1 * s1 + a2 * d;
        lp[c] = s2 + a2 * s1 + a3 * d;
        s1 = 2.0f * bp[c] - s1;
        s2 = 2.0f * lp[c] - s2;
    }
    switch (type) {
    case filterBandPass: return {bp[0] * (damping + 0.5f), bp[1] * (damping + 0.5f)};
    case filterHighPass: return {input[0] - damping * bp[0] - lp[0], input[1] - damping * bp[1] - lp[1]};
    default: return {lp[0], lp[1]};
    }
}

inline StereoSample runVoiceFilter(Voice& voice, StereoSample x, int32_t type, float damping)
{
    return runVoiceFilter(voice.filterState, voice.filterA1, voice.filterA2, voice.filterA3, x, type, damping);
}

} // namespace zembrik::dsp
