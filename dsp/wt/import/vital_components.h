// What each component type does to a group's waveform at one position of the table.
#pragma once

#include "wt/fft.h"
#include "wt/import/vital_table.h"

#include <span>

namespace zembrik::dsp {

// The two keyframes a position blends and how far it is from a towards b (0..1).
struct KeyframeChoice {
    std::size_t a = 0;
    std::size_t b = 0;
    float t = 0.0f;
};

// a is the last keyframe (in array order) whose position is at or before `position`, b the
// one after it in the array; before every keyframe the first applies alone. Keyframes whose
// position is NaN are passed over.
KeyframeChoice chooseKeyframes(const std::vector<VitalKeyframe>& keyframes, float position);

// A numeric keyframe key blended between a and b; a keyframe without the key counts as
// holding `fallback`.
float keyframe_value(const VitalKeyframe& a, const VitalKeyframe& b, float t, KeyframeNumber key,
                     float fallback);

// Applies one component at a table position (0..256) to the group's 2048-sample waveform:
// a source replaces it, a modifier changes it in place.
void applyComponent(const VitalComponent& component, float position, std::span<float> wave,
                    CycleFft& fft);

} // namespace zembrik::dsp
