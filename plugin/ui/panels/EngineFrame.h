// One picture of the 3-D wave view: a single cycle of the lowest sounding voice at 256
// points, and how many of them the view keeps.
#pragma once

#include <cstddef>
#include <vector>

namespace zembrik2ui {

inline constexpr int framePoints = 256;
inline constexpr size_t framesKept = 44;
// The view takes its pictures as this far apart when it labels the oldest one's age.
inline constexpr double framesPerSecond = 30.0;

struct EngineFrame {
    std::vector<float> wave = std::vector<float>(framePoints, 0.0f); // raw x 0.9 x level: what is drawn
    float level = 0.0f;                                              // 0..1; above 0.0001 is sound
    std::vector<float> raw = std::vector<float>(framePoints, 0.0f);  // the cycle at peak 1
};

} // namespace zembrik2ui
