// The sub over a chunk of consecutive samples of one voice: its phases moved first, one
// after another, then its reads, four samples side by side. The saw stack and the sub alone
// both take it, compiled into each of their builds.
#pragma once

#include "sub_osc.h"

#include <algorithm>
#include <cstddef>

namespace zembrik::dsp {

// The most samples a chunk holds.
inline constexpr size_t kSubChunk = 64;

// Sample k's four neighbours in the sine table, around index n.
[[gnu::always_inline]] inline Float4 subNeighbours(const float* s, int n)
{
    constexpr int mask = kSineTableLength - 1;
    // Away from the ends of the cycle the neighbours are four floats in a row.
    if (n >= 1 && n <= mask - 2)
        return load4(s + n - 1);
    return Float4{s[(n - 1) & mask], s[n & mask], s[(n + 1) & mask], s[(n + 2) & mask]};
}

// count (at most kSubChunk) samples of renderSub into out: the phases moved as advanceSub
// moves them, then each read as readWrapped reads, lane by lane with the same rounding. A
// chunk in which the sub is silent reads nothing. Gives whether the sub sounds in the chunk.
[[gnu::always_inline]] inline bool renderSubChunk(double& phase, const SineTable& sine, double rate,
                                                  const VoiceOscillatorInputs* in, size_t count, float* out)
{
    // The last group of four is filled up with silent samples at phase 0.
    alignas(16) double phases[kSubChunk + 3];
    alignas(16) float gains[kSubChunk + 3];
    bool sounds = false;
    for (size_t k = 0; k < count; ++k) {
        gains[k] = advanceSub(phase, in[k].frequencyHz, rate, in[k].sub);
        phases[k] = phase;
        sounds |= gains[k] != 0.0f;
    }
    if (!sounds) {
        std::fill(out, out + count, 0.0f);
        return false;
    }
    for (size_t k = count; k < count + 3; ++k) {
        gains[k] = 0.0f;
        phases[k] = 0.0;
    }
    const float* s = sine.samples.data();
    for (size_t k = 0; k < count; k += 4) {
        Float4 rows[4];
        Float4 t;
        for (int m = 0; m < 4; ++m) {
            const double position = phases[k + m] * kSineTableLength;
            const int n = static_cast<int>(position); // phase >= 0: truncation is floor
            rows[m] = subNeighbours(s, n);
            t[m] = static_cast<float>(position - n);
        }
        transpose(rows[0], rows[1], rows[2], rows[3]);
        const Float4 gain = load4(gains + k);
        const Float4 sub = gain == 0.0f ? Float4{} : gain * catmullRom(rows[0], rows[1], rows[2], rows[3], t);
        for (size_t m = 0; m < std::min<size_t>(4, count - k); ++m)
            out[k + m] = sub[m];
    }
    return true;
}

} // namespace zembrik::dsp
