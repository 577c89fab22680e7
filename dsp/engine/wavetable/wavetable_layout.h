// The unison layout of a wavetable oscillator: where its members sit in pitch and in the
// stereo field and how loud each is, worked out once per call from the oscillator's
// settings, with its transposition as a frequency ratio.
#pragma once

#include "engine/wavetable/wavetable_osc_state.h"
#include "zembrik_dsp.h"

#include <cstdint>

namespace zembrik::dsp {

struct UnisonMember {
    float cents = 0.0f;    // detune of the member
    float position = 0.0f; // x, -1..1 across the unison (0 for a single member)
    float left = 0.0f;     // gains, with the oscillator's level and the unison normalisation
    float right = 0.0f;
};

// An oscillator's unison layout and frequency ratio for one call. Members at and beyond
// `count` are silent (all zero), so that a member added since the last call fades in.
struct OscillatorCallValues {
    UnisonMember members[maxUnison];
    int32_t count = 0;   // 1..16
    float ratio = 1.0f;  // frequency factor of the transposition
};

// The oscillator settings as the oscillators use them: every non-finite number counts as 0,
// so that a bad host value cannot poison a phase or a gain.
OscParams finiteOscParams(const OscParams& given);

// The layout and ratio of the (finite) settings: unison clamped to 1..16, members spread
// evenly over x = -1..1, panned equal-power around `pan` by x x `stereo`, the outer ones
// weighted by `blend`, all scaled to level^2 x 2.8 over the root of the summed squared weights.
OscillatorCallValues oscillatorCallValues(const OscParams& osc);

} // namespace zembrik::dsp
