/*
 * A trapezoidal state-variable filter for each voice, run on both channels. setVoiceFilter derives
 * g = tan(pi x cutoff / rate) and three coefficients from it and the damping. runVoiceFilter then
 * uses the last coefficients set to produce low-pass, band-pass or high-pass output, updating two
 * states per channel.
 */
#include "voice_filter.h"

#include "math_constants.h"

#include <algorithm>
#include <cmath>

namespace zembrik::dsp {

float filterDamping(float resonance)
{
    // Resonance 0 gives a damping of about 1.82, and resonance 1 gives 1/12, about 0.083.
    return 1.0f / (0.55f + 11.45f * resonance * resonance);
}

void setVoiceFilter(Voice& voice, float cutoffHz, float damping, double rate)
{
    // The 0.45 x rate cap keeps tan away from its pole at half the rate: at the cap, g is about
    // 6.31.
    const float highest = static_cast<float>(0.45 * rate);
    // A NaN cutoff is held at the bottom rather than poisoning the filter states.
    const float cutoff = cutoffHz > 20.0f ? std::min(cutoffHz, highest) : 20.0f;
    voice.cutoff = cutoff;
    const float g = static_cast<float>(std::tan(kPi * cutoff / rate));
    voice.filterA1 = 1.0f / (1.0f + g * (g + damping));
    voice.filterA2 = g * voice.filterA1;
    voice.filterA3 = g * voice.filterA2;
}

StereoSample runVoiceFilter(Voice& voice, StereoSample x, int32_t type, float damping)
{
    const float input[2] = {x.left, x.right};
    float output[2];
    for (int c = 0; c < 2; ++c) {
        float& s1 = voice.filterState[c];
        float& s2 = voice.filterState[2 + c];
        const float d = input[c] - s2;
        const float bp = voice.filterA1 * s1 + voice.filterA2 * d;
        const float lp = s2 + voice.filterA2 * s1 + voice.filterA3 * d;
        switch (type) {
        // Band-pass output is scaled by damping + 0.5, which raises its level as resonance falls.
        case filterBandPass: output[c] = bp * (damping + 0.5f); break;
        case filterHighPass: output[c] = input[c] - damping * bp - lp; break;
        default: output[c] = lp; break;
        }
        // Trapezoidal update: each state becomes twice its new output minus its old value.
        s1 = 2.0f * bp - s1;
        s2 = 2.0f * lp - s2;
    }
    return {output[0], output[1]};
}

} // namespace zembrik::dsp
