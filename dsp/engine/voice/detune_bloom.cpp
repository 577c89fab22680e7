/*
 * Derives a voice's detune bloom from its glide progress. During a move effect the spread factor
 * rises and settles back through smootherstep curves; during a plain glide the extra spread is
 * smoothedWash times sin²(πq), which is zero at both ends. Idle voices get the defaults: factor 1
 * and no extra cents.
 */
#include "engine/voice/detune_bloom.h"

#include "common/math_constants.h"
#include "common/smootherstep.h"

#include <algorithm>
#include <cmath>

namespace zembrik::dsp {

DetuneBloom detuneBloom(const Voice& voice, float smoothedWash)
{
    const GlideRecord& glide = voice.glide;
    // Most voices, most of the time: neither moving nor gliding.
    if (!voice.moving && !(glide.duration > 0.0))
        return {};
    const float q = static_cast<float>(glideProgress(glide));
    if (voice.moving) {
        const float a = glide.attackPart;
        const float h = glide.holdPart;
        if (voice.mode == kMoveEclipse && a > 0.0f) {
            // Widest while the voices meet and hold, then settling back.
            if (q < a)
                return {2.0f + 1.2f * smootherstep(q / a), 0.0f};
            if (q < a + h)
                return {3.2f, 0.0f};
            // Settling takes 80% of the time left after attack and hold, so the factor reaches 1
            // early. For example, a = 0.2 and h = 0.2 give a span of 0.48, so settle hits 1 at q =
            // 0.88.
            const float settle = std::clamp((q - a - h) / ((1.0f - a - h) * 0.8f), 0.0f, 1.0f);
            return {1.0f + 2.2f * (1.0f - smootherstep(settle)), 0.0f};
        }
        // Other modes, and Eclipse without an attack part, fall from 3.2 at q = 0 to 1 at q = 1.
        return {1.0f + 2.2f * (1.0f - smootherstep(std::min(q, 1.0f))), 0.0f};
    }
    if (glide.duration > 0.0 && q < 1.0f) {
        const float s = std::sin(kPiFloat * q);
        return {1.0f, smoothedWash * s * s};
    }
    return {};
}

} // namespace zembrik::dsp
