/*
 * Builds every band-limited saw level as a sum of sine harmonics at amplitude 1/l, each normalised
 * to a peak of 1. It then derives the pair-laid read copy and the rise copy, the difference to the
 * next level up, which the saw stack blends with.
 */
#include "engine/saw/saw.h"

#include "common/math_constants.h"

#include <algorithm>
#include <cmath>

namespace zembrik::dsp {

int sawHarmonicCount(int level)
{
    // E.g. level 4 gives 1024 / 2 = 512 harmonics and level 40 gives 1024 / 1024 = 1; the max
    // keeps any higher level at one harmonic.
    const double count = std::floor(1024.0 / std::pow(2.0, level * 0.25));
    return std::max(1, static_cast<int>(count));
}

SawTables buildSawTables() noexcept
{
    SawTables tables;
    tables.samples.assign(static_cast<size_t>(kSawLevels) * kSawTableStride, 0.0f);
    tables.reads.assign(static_cast<size_t>(kSawLevels) * kSawReadStride, 0.0f);
    tables.rises.assign(static_cast<size_t>(kSawLevels) * kSawReadStride, 0.0f);

    std::vector<double> sine(kSawCycleLength);
    for (size_t i = 0; i < kSawCycleLength; ++i)
        sine[i] = std::sin(kTwoPi * i / kSawCycleLength);

    // The levels are built from the fewest harmonics up, each adding only the harmonics
    // the previous level lacked, so the whole set costs one pass per harmonic.
    std::vector<double> sum(kSawCycleLength, 0.0);
    int harmonicsInSum = 0;
    // Descending matters twice: the sum only grows, and level + 1's read copy already exists when
    // this level's rise is taken.
    for (int level = kSawLevels - 1; level >= 0; --level) {
        const int harmonics = sawHarmonicCount(level);
        for (int l = harmonicsInSum + 1; l <= harmonics; ++l) {
            const double amplitude = 1.0 / l;
            // Harmonic l is the one sine cycle read with stride l, wrapped modulo 2048, so no
            // further sine call is needed.
            for (size_t j = 0; j < kSawCycleLength; ++j)
                sum[j] += amplitude * sine[(static_cast<size_t>(l) * j) % kSawCycleLength];
        }
        harmonicsInSum = std::max(harmonicsInSum, harmonics);

        // Starting above 0 keeps the division finite even for an all-zero sum.
        double peak = 1e-9;
        for (double v : sum)
            peak = std::max(peak, std::fabs(v));

        float* table = tables.samples.data() + static_cast<size_t>(level) * kSawTableStride;
        for (size_t j = 0; j < kSawCycleLength; ++j)
            table[j] = static_cast<float>(sum[j] / peak);
        table[kSawCycleLength] = table[0];

        // The mask wraps only because 2048 is a power of two: j = 0 reads samples 2047 and 1023.
        constexpr int mask = kSawCycleLength - 1;
        float* pairs = tables.reads.data() + static_cast<size_t>(level) * kSawReadStride;
        for (int j = 0; j < kSawReadEntries; ++j) {
            pairs[2 * j] = table[(j - 1) & mask];
            pairs[2 * j + 1] = table[(j - 1 + kSawCycleLength / 2) & mask];
        }
        // Level 40 has nothing above it, so its rises stay at the 0 they were assigned.
        if (level + 1 < kSawLevels) {
            const float* above = pairs + kSawReadStride;
            float* rise = tables.rises.data() + static_cast<size_t>(level) * kSawReadStride;
            for (int m = 0; m < kSawReadStride; ++m)
                rise[m] = above[m] - pairs[m];
        }
    }
    return tables;
}

const float* sawTable(const SawTables& tables, int level)
{
    const int clamped = std::clamp(level, 0, kSawLevels - 1);
    return tables.samples.data() + static_cast<size_t>(clamped) * kSawTableStride;
}

} // namespace zembrik::dsp
