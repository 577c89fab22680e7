// How many voices and wavetable oscillators the engine has, and sets of voices as bits.
#pragma once

#include <cstdint>

namespace zembrik::dsp {

constexpr int voiceCount = 8;
constexpr int oscillatorCount = 3;

// A set of voices holds voice v as bit v.
constexpr uint8_t voiceBit(int v)
{
    return static_cast<uint8_t>(1u << v);
}
constexpr uint8_t allVoices = 0xFF;
static_assert(voiceCount == 8, "a set of voices is one byte");

} // namespace zembrik::dsp
