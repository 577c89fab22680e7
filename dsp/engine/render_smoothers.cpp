#include "engine/render_smoothers.h"

#include <bit>
#include <cmath>
#include <cstdint>

namespace zembrik::dsp {

namespace {

void setLane(SmootherLanes& lanes, int lane, float value, float target, float coefficient)
{
    lanes.value[lane / 4][lane % 4] = value;
    lanes.target[lane / 4][lane % 4] = target;
    lanes.coefficient[lane / 4][lane % 4] = coefficient;
}

// A value that a step toward its target leaves as it is, to the bit: the target itself,
// finite (infinity minus itself is NaN) and not a negative zero (-0 + 0 is +0).
bool atRest(float value, float target)
{
    return std::bit_cast<uint32_t>(value) == std::bit_cast<uint32_t>(target) && std::isfinite(value) &&
           !(value == 0.0f && std::signbit(value));
}

} // namespace

SmootherLanes loadSmoothers(Smoothers& smoothers, const float (&blockTargets)[smoothedSettingCount],
                            float logCutoffTarget, float widthTarget)
{
    SmootherLanes lanes;
    for (int k = 0; k < smoothedSettingCount; ++k) {
        SmoothedValue& smoothed = smoothers.smoothed[k];
        const bool finite = std::isfinite(blockTargets[k]);
        if (!smoothed.initialised) {
            smoothed.value = finite ? blockTargets[k] : 0.0f;
            smoothed.initialised = true;
        }
        // A lane whose target is its value stays exactly where it is.
        setLane(lanes, k, smoothed.value, finite ? blockTargets[k] : smoothed.value, smoothers.blockCoef);
    }
    setLane(lanes, laneLogCutoff, smoothers.logCutoff, logCutoffTarget, smoothers.toneCoef);
    setLane(lanes, laneWidth, smoothers.width, widthTarget, smoothers.toneCoef);
    setLane(lanes, laneBend, smoothers.bendValue, smoothers.bendTarget, smoothers.bendCoef);
    setLane(lanes, laneWheel, smoothers.wheelValue, smoothers.wheelTarget, smoothers.wheelCoef);
    lanes.settled = true;
    for (int k = 0; k < SmootherLanes::vectors; ++k)
        for (int i = 0; i < 4; ++i)
            lanes.settled = lanes.settled && atRest(lanes.value[k][i], lanes.target[k][i]);
    return lanes;
}

void storeSmoothers(Smoothers& smoothers, const SmootherLanes& lanes)
{
    for (int k = 0; k < smoothedSettingCount; ++k)
        smoothers.smoothed[k].value = lanes[k];
    smoothers.logCutoff = lanes[laneLogCutoff];
    smoothers.width = lanes[laneWidth];
    smoothers.bendValue = lanes[laneBend];
    smoothers.wheelValue = lanes[laneWheel];
}

} // namespace zembrik::dsp
