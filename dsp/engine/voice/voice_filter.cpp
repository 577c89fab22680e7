#include "engine/voice/voice_filter.h"

#include "common/exp2_series.h"
#include "common/math_constants.h"

#include <algorithm>
#include <cmath>

namespace zembrik::dsp {

float filterDamping(float resonance)
{
    return 1.0f / (0.55f + 11.45f * resonance * resonance);
}

double tanSeries(double x)
{
    if (!(x >= 0.0 && x < 1.5))
        return std::tan(x);
    // Above pi / 4, tan x = 1 / tan(pi / 2 - x). The sine and cosine of half of y <= pi / 4
    // come from their series (the next terms are below 1e-15); the double-angle forms give
    // sin y and cos y.
    const bool upper = x > 0.25 * kPi;
    const double y = upper ? 0.5 * kPi - x : x;
    const double h = 0.5 * y;
    const double z = h * h;
    // The series in z = h^2, in pairs so that the steps overlap.
    const double z2 = z * z;
    const double s = h * ((1.0 - z * (1.0 / 6.0)) + z2 * ((1.0 / 120.0 - z * (1.0 / 5040.0)) +
                                                         z2 * (1.0 / 362880.0 - z * (1.0 / 39916800.0))));
    const double c = (1.0 - z * 0.5) + z2 * ((1.0 / 24.0 - z * (1.0 / 720.0)) +
                                             z2 * ((1.0 / 40320.0 - z * (1.0 / 3628800.0)) + z2 * (1.0 / 479001600.0)));
    const double sine = 2.0 * s * c;
    const double cosine = (c - s) * (c + s);
    return upper ? cosine / sine : sine / cosine;
}

void setVoiceFilter(Voice& voice, float cutoffHz, float damping, double rate)
{
    const float highest = static_cast<float>(0.45 * rate);
    // A NaN cutoff is held at the bottom rather than poisoning the filter states.
    const float cutoff = cutoffHz > 20.0f ? std::min(cutoffHz, highest) : 20.0f;
    voice.cutoff = cutoff;
    const float g = static_cast<float>(tanSeries(kPi * cutoff / rate));
    voice.filterA1 = 1.0f / (1.0f + g * (g + damping));
    voice.filterA2 = g * voice.filterA1;
    voice.filterA3 = g * voice.filterA2;
}

void setVoiceFilterAndMemo(Voice& voice, VoiceFilterMemo& memo, float logCutoff, float damping, double rate)
{
    setVoiceFilter(voice, exp2Series(logCutoff), damping, rate);
    memo = {logCutoff, damping, rate, voice.cutoff, voice.filterA1, voice.filterA2, voice.filterA3};
}

} // namespace zembrik::dsp
