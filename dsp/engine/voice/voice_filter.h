// The voice filter: a trapezoidal state-variable filter on both channels, low-pass,
// band-pass or high-pass, whose damping follows the resonance setting.
#pragma once

#include "engine/voice/voice.h"
#include "engine/voice_count.h"
#include "common/math_constants.h"
#include "common/vector_types.h"

#include <cstdint>
#include <limits>

namespace zembrik::dsp {

enum VoiceFilterType : int32_t { filterLowPass = 0, filterBandPass = 1, filterHighPass = 2 };

// Damping of the voice filter for a resonance 0..1: 1 / (0.55 + 11.45 r^2).
float filterDamping(float resonance);

// tan x for 0 <= x < 1.5, on one double or lane by lane on a vector of them, with the same
// steps. Above pi / 4, tan x = 1 / tan(pi / 2 - x). The sine and cosine of half of
// y <= pi / 4 come from their series (the next terms are below 1e-15); the double-angle
// forms give sin y and cos y.
template <typename D>
[[gnu::always_inline]] inline D tanInRange(D x)
{
    const auto upper = x > 0.25 * kPi;
    const D y = upper ? 0.5 * kPi - x : x;
    const D h = 0.5 * y;
    const D z = h * h;
    // The series in z = h^2, in pairs so that the steps overlap.
    const D z2 = z * z;
    const D s = h * ((1.0 - z * (1.0 / 6.0)) +
                     z2 * ((1.0 / 120.0 - z * (1.0 / 5040.0)) + z2 * (1.0 / 362880.0 - z * (1.0 / 39916800.0))));
    const D c = (1.0 - z * 0.5) +
                z2 * ((1.0 / 24.0 - z * (1.0 / 720.0)) +
                      z2 * ((1.0 / 40320.0 - z * (1.0 / 3628800.0)) + z2 * (1.0 / 479001600.0)));
    const D sine = 2.0 * s * c;
    const D cosine = (c - s) * (c + s);
    return (upper ? cosine : sine) / (upper ? sine : cosine);
}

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

// The voices' filters for cutoffs of 2^logCutoff[v] Hz, a lane per voice: what
// setVoiceFilterAndMemo gives each voice, to the bit, in the lanes where worked[v] (nothing of
// use elsewhere: a log2 cutoff or cutoff outside the series' ranges, where the library would
// answer).
struct VoiceFilterLanes {
    alignas(16) float cutoff[voiceCount];
    alignas(16) float a1[voiceCount];
    alignas(16) float a2[voiceCount];
    alignas(16) float a3[voiceCount];
    alignas(16) int32_t worked[voiceCount];
};
void voiceFilterLanes(const float (&logCutoff)[voiceCount], float damping, double rate, VoiceFilterLanes& out);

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
