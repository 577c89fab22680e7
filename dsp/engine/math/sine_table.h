// One cycle of a sine in 4096 steps, read by the FM stack and the sub oscillator.
#pragma once

#include <array>

namespace zembrik::dsp {

inline constexpr int kSineTableLength = 4096;

// Entry i = sin(2 pi i / 4096), computed in double and stored as float, i = 0..4096. The
// last entry is the float of sin(2 pi) (about -2.45e-16), not 0; reads wrap at 4096 and
// never use it.
struct SineTable {
    std::array<float, kSineTableLength + 1> samples;
};

SineTable buildSineTable();

} // namespace zembrik::dsp
