// How far one rendering is from another: the energy of the difference relative to the energy
// of the reference, in dB. Float rounding alone gives about -130 dB or less; a wrong lane, a
// missing voice or a read shifted by a sample gives something near 0 dB. And how far apart two
// oscillator phases are.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace zembrik::test {

// Bounds for two renderings that differ by float rounding only, such as the AVX2 build (which
// fuses multiplies and adds) against the baseline build. They stay below about -119 dB; a real
// fault (a wrong lane, a missing voice, a shifted read) is near 0 dB.
constexpr double kRoundingDifferenceDb = -110.0;
// The builds round the cents that set a pitch alike, so their phases, kept in double, part by
// no more than the last bits (about 1e-14 over thousands of cycles). A pitch a rounding apart
// would drift further with every cycle.
constexpr double kRoundingPhaseDistance = 1e-12;

// -400 when the two are the same; +400 when their lengths differ. A NaN in either gives NaN,
// which fails any bound.
inline double differenceDb(const std::vector<float>& actual, const std::vector<float>& reference)
{
    if (actual.size() != reference.size())
        return 400.0;
    double signal = 0.0, error = 0.0;
    for (std::size_t i = 0; i < reference.size(); ++i) {
        const double d = static_cast<double>(actual[i]) - reference[i];
        signal += static_cast<double>(reference[i]) * reference[i];
        error += d * d;
    }
    if (error == 0.0)
        return -400.0;
    return 10.0 * std::log10(error / signal);
}

// differenceDb of samples [from, to) of both.
inline double differenceDb(const std::vector<float>& actual, const std::vector<float>& reference, std::size_t from,
                           std::size_t to)
{
    return differenceDb(std::vector<float>(actual.begin() + static_cast<std::ptrdiff_t>(from),
                                           actual.begin() + static_cast<std::ptrdiff_t>(to)),
                        std::vector<float>(reference.begin() + static_cast<std::ptrdiff_t>(from),
                                           reference.begin() + static_cast<std::ptrdiff_t>(to)));
}

// The distance between two phases in [0, 1) around the cycle: 0.999 and 0.001 are 0.002 apart.
inline double phaseDistance(double a, double b)
{
    const double d = std::fabs(a - b);
    return std::min(d, 1.0 - d);
}

} // namespace zembrik::test
