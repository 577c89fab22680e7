/*
 * Turns an oscillator's settings into the values one call uses. finiteOscParams sets every
 * non-finite float setting to 0. oscillatorCallValues lays the unison members out evenly over x =
 * -1..1, weights, pans and scales them, and converts semi and fine into a frequency ratio. It
 * expects finite settings, such as those finiteOscParams gives.
 */
#include "engine/wavetable/wavetable_layout.h"

#include "common/math_constants.h"

#include <algorithm>
#include <cmath>

namespace zembrik::dsp {

namespace {

float finiteOrZero(float x)
{
    return std::isfinite(x) ? x : 0.0f;
}

} // namespace

OscParams finiteOscParams(const OscParams& given)
{
    OscParams osc = given;
    // The integer unison count is not in this list; oscillatorCallValues clamps it instead.
    for (float* value : {&osc.frame, &osc.level, &osc.pan, &osc.semi, &osc.fine, &osc.detune, &osc.blend,
                         &osc.stereo, &osc.phase, &osc.random, &osc.warpAmt, &osc.morphAmt, &osc.motion,
                         &osc.speed})
        *value = finiteOrZero(*value);
    return osc;
}

OscillatorCallValues oscillatorCallValues(const OscParams& osc)
{
    OscillatorCallValues values;
    const int32_t count = std::clamp(osc.unison, 1, maxUnison);
    values.count = count;

    double position[maxUnison] = {};
    double weight[maxUnison] = {};
    double weightSquares = 0.0;
    for (int32_t j = 0; j < count; ++j) {
        // With count 3, x is -1, 0, 1; a single member sits at 0, which also avoids dividing by
        // zero.
        position[j] = count == 1 ? 0.0 : 2.0 * j / (count - 1) - 1.0;
        const double outer = std::fabs(position[j]);
        // Weight falls linearly from 1 at the centre to blend at the ends: with count 3 and blend
        // 0.5, the weights are 0.5, 1, 0.5, their squares sum to 1.5, and scale is level² × 2.8 /
        // √1.5.
        weight[j] = (1.0 - outer) + osc.blend * outer;
        weightSquares += weight[j] * weight[j];
    }
    // However many members there are, together they are as loud as one member at full weight.
    const double scale = static_cast<double>(osc.level) * osc.level * 2.8 / std::sqrt(std::max(weightSquares, 1e-6));

    for (int32_t j = 0; j < count; ++j) {
        const double x = position[j];
        const double pan = std::clamp(osc.pan + x * osc.stereo, -1.0, 1.0);
        // Pan -1 gives angle 0 (all left), pan 0 gives π/4 (both sides ≈ 0.707), and pan 1 gives
        // π/2 (all right).
        const double angle = (pan + 1.0) * kPi / 4.0; // equal-power pan
        UnisonMember& member = values.members[j];
        member.cents = static_cast<float>(x * osc.detune * 100.0);
        member.position = static_cast<float>(x);
        member.left = static_cast<float>(weight[j] * std::cos(angle) * scale);
        member.right = static_cast<float>(weight[j] * std::sin(angle) * scale);
    }
    // fine counts in hundredths of a semitone; semi 12 with fine 0 gives a ratio of 2.
    values.ratio = static_cast<float>(std::exp2((osc.semi + 0.01 * osc.fine) / 12.0));
    return values;
}

} // namespace zembrik::dsp
