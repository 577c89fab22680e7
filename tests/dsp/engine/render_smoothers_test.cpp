// The renderer's smoothers side by side: every lane steps exactly as a lone one-pole smoother
// (value += (target - value) x coefficient), whether its call's lanes all rest at their
// targets or some of them move.
#include "engine/render_smoothers.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <string>

using namespace zembrik::dsp;

namespace {

struct SmootherCase {
    std::string name;
    float detuneValue;  // one block setting's smoothed value ...
    float detuneTarget; // ... and the target the call gives it
    float bendValue;
    float bendTarget;
};

// Every lane of the call: its value, target and coefficient before the steps.
struct Lane {
    float value, target, coefficient;
};

TEST(RenderSmoothers, EveryLaneStepsAsALoneSmootherToTheBit)
{
    constexpr float inf = std::numeric_limits<float>::infinity();
    const SmootherCase cases[] = {
        {"all at their targets", 0.3f, 0.3f, 0.0f, 0.0f},
        {"a setting moving", 0.3f, 0.7f, 0.0f, 0.0f},
        {"the bend moving", 0.3f, 0.3f, 0.2f, -0.5f},
        {"a negative zero at its target", -0.0f, -0.0f, 0.0f, 0.0f},
        {"the bend a negative zero at its target", 0.3f, 0.3f, -0.0f, -0.0f},
        {"an infinite value at its target", inf, inf, 0.0f, 0.0f},
    };
    for (const SmootherCase& c : cases) {
        Smoothers smoothers;
        float targets[smoothedSettingCount];
        for (int k = 0; k < smoothedSettingCount; ++k) {
            smoothers.smoothed[k] = {0.25f, true};
            targets[k] = 0.25f;
        }
        smoothers.smoothed[smoothDetune].value = c.detuneValue;
        targets[smoothDetune] = c.detuneTarget;
        smoothers.bendValue = c.bendValue;
        smoothers.bendTarget = c.bendTarget;
        smoothers.logCutoff = 11.0f;
        smoothers.width = 1.0f;

        SmootherLanes lanes = loadSmoothers(smoothers, targets, 11.0f, 1.0f);
        Lane expected[smootherLaneCount];
        for (int lane = 0; lane < smootherLaneCount; ++lane)
            expected[lane] = {lanes.value[lane / 4][lane % 4], lanes.target[lane / 4][lane % 4],
                              lanes.coefficient[lane / 4][lane % 4]};
        EXPECT_EQ(std::bit_cast<uint32_t>(expected[smoothDetune].value), std::bit_cast<uint32_t>(c.detuneValue))
            << c.name;
        EXPECT_EQ(expected[laneBend].target, c.bendTarget) << c.name;

        for (int step = 0; step < 5; ++step) {
            lanes.step();
            for (int lane = 0; lane < smootherLaneCount; ++lane) {
                Lane& e = expected[lane];
                e.value += (e.target - e.value) * e.coefficient;
                EXPECT_EQ(std::bit_cast<uint32_t>(lanes[lane]), std::bit_cast<uint32_t>(e.value))
                    << c.name << ", lane " << lane << ", step " << step;
            }
        }
    }
}

} // namespace
