// The engine's per-sample smoothers side by side: the block settings, the cutoff, the width,
// the bend and the wheel move toward their targets as lanes of a few vectors, each lane
// taking the same steps as a lone smoother (value += (target - value) x coefficient).
// Loaded from the engine's smoothers at the start of a render call, stepped once per internal
// sample, stored back at the end.
#pragma once

#include "engine/smoothers.h"
#include "engine/math/oscillator_math.h"

namespace zembrik::dsp {

// Lanes after the block settings (which take lanes 0 .. smoothedSettingCount - 1).
enum SmootherLane : int {
    laneLogCutoff = smoothedSettingCount,
    laneWidth,
    laneBend,
    laneWheel,
    smootherLaneCount
};

struct SmootherLanes {
    static constexpr int vectors = (smootherLaneCount + 3) / 4;
    Float4 value[vectors] = {};
    Float4 target[vectors] = {};
    Float4 coefficient[vectors] = {};
    // Every lane sits exactly at its target, finite and not a negative zero: a step would
    // leave every value as it is (it only turns a negative zero positive), so none is taken.
    bool settled = false;

    float operator[](int lane) const { return value[lane / 4][lane % 4]; }

    void step()
    {
        if (settled)
            return;
        for (int k = 0; k < vectors; ++k)
            value[k] += (target[k] - value[k]) * coefficient[k];
    }
};

// The smoothers of a call that renders at least one sample, with its targets. A block setting
// that was never smoothed takes its target at once (0 when the target is not finite); a
// non-finite target holds the value where it is.
SmootherLanes loadSmoothers(Smoothers& smoothers, const float (&blockTargets)[smoothedSettingCount],
                            float logCutoffTarget, float widthTarget);

// Stores the values back into the smoothers.
void storeSmoothers(Smoothers& smoothers, const SmootherLanes& lanes);

} // namespace zembrik::dsp
