// RIFF WAVE files as wavetables: the samples mixed to mono and cut into 2048-sample frames,
// at the cycle length a "clm " chunk gives ("<!>2048 ..."), or 2048 without one.
#pragma once

#include "wt/table_load.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace zembrik::dsp {

inline constexpr std::size_t kMaxWavSampleFrames = 1048576;  // samples decoded at most
inline constexpr std::size_t kMaxWavTableFrames = 256;

// Integer PCM of 8, 16, 24 or 32 bits and 32-bit float, plain or extensible, 1 to 64
// channels. Gives malformed or unsupportedEncoding when the file can't be read as such. A
// file cut short reads as silence where its samples are missing.
TableLoad read_wav_table(std::span<const std::uint8_t> bytes, std::string name);

// The cycle length of the first "clm " chunk before "data"; 0 when there is none or its
// text holds no number. May be negative ("<!>-5"), which also means no marker.
int wav_cycle_length(std::span<const std::uint8_t> bytes);

// Any number of samples to one 2048-sample frame by linear interpolation that does not wrap
// around; no samples give silence.
std::vector<float> resample_cycle(std::span<const float> samples);

} // namespace zembrik::dsp
