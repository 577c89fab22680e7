// Band-limited sawtooth cycles, one per harmonic ceiling, read by the voices' saw stack.
#pragma once

#include <vector>

namespace zembrik::dsp {

inline constexpr int kSawLevels = 41;                       // level 0 = 1024 harmonics .. level 40 = one sine
inline constexpr int kSawCycleLength = 2048;                // samples per cycle, sample n at phase n / 2048
inline constexpr int kSawTableStride = kSawCycleLength + 1; // one cycle plus a guard sample equal to sample 0

// All 41 tables in one block, level e at samples[e * kSawTableStride].
struct SawTables {
    std::vector<float> samples;
};

// Harmonics held by a level: max(1, floor(1024 / 2^(level / 4))), a quarter octave per level.
int sawHarmonicCount(int level);

// Builds every level, each normalised to a peak of exactly 1 (Gibbs overshoot included).
// The engine cannot run without the tables, so running out of memory here ends the program.
SawTables buildSawTables() noexcept;

// The 2049 samples of one level; the level is clamped to 0..40.
const float* sawTable(const SawTables& tables, int level);

} // namespace zembrik::dsp
