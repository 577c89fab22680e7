// A ".vitaltable" document as the renderer needs it: the groups and their components with
// every keyframe value already read, so that rendering the 33 frames never goes back to the
// JSON text (re-reading long texts and base-64 per frame is what makes large files slow).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace zembrik::dsp {

// A component's type; the number is what a numeric "type" selects.
enum class ComponentType : int {
    waveSource = 0,
    lineSource = 1,
    audioFileSource = 2,
    phaseShift = 3,  // no effect, as "Phase Modifier" too
    waveWindow = 4,
    frequencyFilter = 5,
    slewLimiter = 6,
    waveFolder = 7,
    waveWarp = 8,    // no effect
};

// The numeric keyframe keys of the component types that act.
enum class KeyframeNumber : int {
    pullPower,        // "pull_power"
    windowSize,       // "window_size"
    startPosition,    // "start_position"
    windowFade,       // "window_fade"
    leftPosition,     // "left_position"
    rightPosition,    // "right_position"
    cutoff,           // "cutoff", in octaves of harmonics
    shape,            // "shape"
    slewUpRunRise,    // "slew_up_run_rise"
    slewDownRunRise,  // "slew_down_run_rise"
    foldBoost,        // "fold_boost"
    count,
};

inline constexpr std::size_t kKeyframeNumberCount = static_cast<std::size_t>(KeyframeNumber::count);

struct VitalKeyframe {
    float position = 0.0f;  // on the table axis 0..256; 0 when missing
    std::array<float, kKeyframeNumberCount> numbers{};
    std::array<bool, kKeyframeNumberCount> present{};  // whether the keyframe holds the key
    std::vector<float> waveData;  // Wave Source: "wave_data", its first 2048 samples at most
    bool hasPoints = false;       // Line Source: "points" is an array
    std::vector<float> points;    // x0, y0, x1, y1, ...
    bool hasPowers = false;       // Line Source: "powers" is an array
    std::vector<float> powers;    // its first 2048 entries: a line has at most 2048 points
};

struct VitalComponent {
    ComponentType type = ComponentType::waveSource;
    std::vector<VitalKeyframe> keyframes;  // never empty
    std::vector<float> audio;              // Audio File Source: "audio_file" samples, -1..1
    float windowSize = 2048.0f;            // Audio File Source: the component's "window_size"
    std::int64_t windowShape = 0;          // Wave Window: "window_shape"
    std::int64_t style = 0;                // Frequency Filter: "style"
    bool normalize = false;                // Frequency Filter: "normalize"
};

struct VitalGroup {
    std::vector<VitalComponent> components;  // only those that act, in document order
};

struct VitalTable {
    std::string name;
    std::vector<VitalGroup> groups;
};

} // namespace zembrik::dsp
