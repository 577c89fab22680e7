// Band-limited sawtooth cycles, one per harmonic ceiling, read by the voices' saw stack.
#pragma once

#include <cstddef>
#include <vector>

namespace zembrik::dsp {

inline constexpr int kSawLevels = 41;                       // level 0 = 1024 harmonics .. level 40 = one sine
inline constexpr int kSawCycleLength = 2048;                // samples per cycle, sample n at phase n / 2048
inline constexpr int kSawTableStride = kSawCycleLength + 1; // one cycle plus a guard sample equal to sample 0
inline constexpr int kSawReadEntries = kSawCycleLength + 3; // one cycle wrapped one sample back and two on
inline constexpr int kSawReadStride = 2 * kSawReadEntries;  // floats per level of the read copy

// All 41 tables in one block, level e at samples[e * kSawTableStride]. The saw stack reads
// a copy of the same levels laid out for four-point reads of a saw and of its pulse partner
// (the saw half a cycle on): level e at reads[e * kSawReadStride] holds kSawReadEntries
// pairs, pair j = (sample j - 1, sample j - 1 + 1024), indices modulo 2048. The four
// neighbours n - 1 .. n + 2 of any sample n and their partners are then the eight floats
// starting at reads[e * kSawReadStride + 2 n]: one load. The rise copy, laid out alike,
// holds what the next level adds: rises[e * kSawReadStride + m] = reads[(e + 1) *
// kSawReadStride + m] - reads[e * kSawReadStride + m], all 0 for level 40, which has none
// above it. A read blended between two levels is then one multiply-add from the lower one.
struct SawTables {
    std::vector<float> samples;
    std::vector<float> reads;
    std::vector<float> rises;
};

// Harmonics held by a level: max(1, floor(1024 / 2^(level / 4))), a quarter octave per level.
int sawHarmonicCount(int level);

// Builds every level, each normalised to a peak of exactly 1 (Gibbs overshoot included).
// The engine cannot run without the tables, so running out of memory here ends the program.
SawTables buildSawTables() noexcept;

// The 2049 samples of one level; the level is clamped to 0..40.
const float* sawTable(const SawTables& tables, int level);

// The read copy of one level (kSawReadStride floats, see SawTables); the level must
// already lie in 0..40.
inline const float* sawReadCycle(const SawTables& tables, int level)
{
    return tables.reads.data() + static_cast<size_t>(level) * kSawReadStride;
}

// The rise copy of one level (see SawTables), under the same condition.
inline const float* sawRiseCycle(const SawTables& tables, int level)
{
    return tables.rises.data() + static_cast<size_t>(level) * kSawReadStride;
}

} // namespace zembrik::dsp
