// How many voices and wavetable oscillators the engine has.
#pragma once

namespace zembrik::dsp {

constexpr int voiceCount = 8;
constexpr int oscillatorCount = 3;

} // namespace zembrik::dsp
