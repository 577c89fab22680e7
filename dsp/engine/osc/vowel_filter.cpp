/*
 * Turns a vowel position into coefficients for three parallel formant band-passes and runs them on
 * each stereo channel. stepVowelSweep counts samples down. When the count reaches zero, it moves
 * the slow sine sweep on by a whole update interval and recomputes the filter with vowelFilterAt.
 * applyVowelFilter always uses the current coefficients and the voice's 12-float state, six floats
 * per channel.
 */
#include "engine/osc/vowel_filter.h"

#include "common/clamps.h"
#include "common/math_constants.h"
#include "engine/math/oscillator_math.h"

#include <algorithm>
#include <cmath>

namespace zembrik::dsp {

namespace {

struct Formant {
    float frequencyHz;
    float gain;
};

// "a", "e", "i": three formants each, the first always at full gain.
constexpr Formant kVowels[3][kFormants] = {
    {{800.0f, 1.0f}, {1150.0f, 0.5f}, {2800.0f, 0.25f}},
    {{450.0f, 1.0f}, {800.0f, 0.35f}, {2830.0f, 0.12f}},
    {{325.0f, 1.0f}, {700.0f, 0.25f}, {2530.0f, 0.08f}},
};

// Damping of each formant's band-pass: higher formants are narrower.
constexpr float kDamping[kFormants] = {1.0f / 7.0f, 1.0f / 9.0f, 1.0f / 11.0f};

// One trapezoidal state-variable step; returns the band-pass output.
float bandPass(float x, float& s1, float& s2, float a1, float a2, float a3)
{
    const float d = x - s2;
    const float bp = a1 * s1 + a2 * d;
    const float lp = s2 + a2 * s1 + a3 * d;
    // These updates are the trapezoidal integrator steps; s1 and s2 carry each integrator's state
    // to the next sample.
    s1 = 2.0f * bp - s1;
    s2 = 2.0f * lp - s2;
    return bp;
}

float filterChannel(const VowelFilter& filter, float* state, float x)
{
    float sum = 0.1f * x; // a little of the unfiltered input stays
    // Each formant uses two consecutive floats of state, so one channel needs six.
    for (int i = 0; i < kFormants; ++i)
        sum += filter.weight[i] * bandPass(x, state[2 * i], state[2 * i + 1], filter.a1[i], filter.a2[i], filter.a3[i]);
    return 2.6f * sum;
}

} // namespace

float advanceVowelSweep(double& sweepPhase, float vowel, size_t sampleCount, double rate)
{
    // Example: 32 samples at 48000 Hz move the phase by 32 × 0.11 / 48000, about 7.3e-5 cycles.
    sweepPhase = wrapPhase(sweepPhase + static_cast<double>(sampleCount) * 0.11 / rate);
    const float position = vowel + 0.06f * static_cast<float>(std::sin(kTwoPi * sweepPhase));
    return clamp01(position);
}

VowelFilter vowelFilterAt(float position, double rate)
{
    const float p = clamp01(position);
    // Below 0.5 the filter blends "a" to "e", and from 0.5 up it blends "e" to "i". For example, p
    // = 0.75 gives first = 1 and t = 0.5, halfway between "e" and "i".
    const int first = p < 0.5f ? 0 : 1;
    const float t = p < 0.5f ? 2.0f * p : 2.0f * (p - 0.5f);
    const Formant* a = kVowels[first];
    const Formant* b = kVowels[first + 1];

    VowelFilter filter;
    for (int i = 0; i < kFormants; ++i) {
        const float frequency = a[i].frequencyHz + t * (b[i].frequencyHz - a[i].frequencyHz);
        const float gain = i == 0 ? 1.0f : a[i].gain + t * (b[i].gain - a[i].gain);
        // Capping the frequency at 0.45 of the rate keeps the tangent prewarp g = tan(pi f / rate)
        // finite and below Nyquist.
        const double g = std::tan(kPi * std::min(double(frequency), 0.45 * rate) / rate);
        const double a1 = 1.0 / (1.0 + g * (g + kDamping[i]));
        filter.a1[i] = static_cast<float>(a1);
        filter.a2[i] = static_cast<float>(g * a1);
        filter.a3[i] = static_cast<float>(g * (g * a1));
        filter.weight[i] = kDamping[i] * gain;
    }
    return filter;
}

bool stepVowelSweep(VowelSweep& sweep, float vowel, double rate)
{
    // untilUpdate starts at 0, so the first call after construction updates at once.
    const bool due = sweep.untilUpdate == 0;
    if (due) {
        sweep.position = advanceVowelSweep(sweep.phase, vowel, kVowelUpdateInterval, rate);
        sweep.filter = vowelFilterAt(sweep.position, rate);
        sweep.untilUpdate = kVowelUpdateInterval;
    }
    // A refill to 32 becomes 31 here, so updates fall exactly kVowelUpdateInterval calls apart.
    --sweep.untilUpdate;
    return due;
}

StereoSample applyVowelFilter(const VowelFilter& filter, float (&state)[12], StereoSample in)
{
    // The right channel uses the second half of the state, from offset 6.
    return {filterChannel(filter, state, in.left), filterChannel(filter, state + 6, in.right)};
}

} // namespace zembrik::dsp
