/*
 * Moves the engine's smoothed settings, plus its cutoff, width, bend and wheel values, into
 * SmootherLanes for a block and back out again. loadSmoothers packs a value, target and
 * coefficient into each lane. storeSmoothers copies only the values back. The two calls must
 * bracket whatever advances the lanes, or the advance is lost.
 */
#include "render_smoothers.h"

#include <cmath>

namespace zembrik::dsp {

namespace {

// Lanes are held in rows of four, so lane 6 sits in row 1, column 2.
void setLane(SmootherLanes& lanes, int lane, float value, float target, float coefficient)
{
    lanes.value[lane / 4][lane % 4] = value;
    lanes.target[lane / 4][lane % 4] = target;
    lanes.coefficient[lane / 4][lane % 4] = coefficient;
}

} // namespace

SmootherLanes loadSmoothers(Engine& engine, const float (&blockTargets)[smoothedSettingCount], float logCutoffTarget,
                            float widthTarget)
{
    SmootherLanes lanes;
    for (int k = 0; k < smoothedSettingCount; ++k) {
        SmoothedValue& smoothed = engine.smoothed[k];
        const bool finite = std::isfinite(blockTargets[k]);
        // A setting seen for the first time starts at its target, or at 0 if that target is not
        // finite, instead of gliding in from an unset value.
        if (!smoothed.initialised) {
            smoothed.value = finite ? blockTargets[k] : 0.0f;
            smoothed.initialised = true;
        }
        // A lane whose target is its value stays exactly where it is.
        setLane(lanes, k, smoothed.value, finite ? blockTargets[k] : smoothed.value, engine.blockCoef);
    }
    // Cutoff and width share the tone coefficient. Bend and wheel each use their own coefficient
    // and take their targets from the engine rather than from the block.
    setLane(lanes, laneLogCutoff, engine.logCutoff, logCutoffTarget, engine.toneCoef);
    setLane(lanes, laneWidth, engine.width, widthTarget, engine.toneCoef);
    setLane(lanes, laneBend, engine.bendValue, engine.bendTarget, engine.bendCoef);
    setLane(lanes, laneWheel, engine.wheelValue, engine.wheelTarget, engine.wheelCoef);
    return lanes;
}

void storeSmoothers(Engine& engine, const SmootherLanes& lanes)
{
    for (int k = 0; k < smoothedSettingCount; ++k)
        engine.smoothed[k].value = lanes[k];
    engine.logCutoff = lanes[laneLogCutoff];
    engine.width = lanes[laneWidth];
    engine.bendValue = lanes[laneBend];
    engine.wheelValue = lanes[laneWheel];
}

} // namespace zembrik::dsp
