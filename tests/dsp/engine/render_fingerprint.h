// A compact fingerprint of a long rendering, from which its distance to another rendering can
// be read as differenceDb reads it from the samples, without keeping the samples.
//
// The fingerprint holds the rendering's length, its energy, and its dot products with
// kFingerprintSums fixed sequences of pseudo-random signs (+1 or -1 per sample). For any
// difference d between two renderings, the square of the difference of one such product has
// the mean |d|^2 over the sign sequences, so the mean square over all of them estimates the
// energy of the difference: within a factor of 1 +- 3 * sqrt(2 / 256), about 1.3 dB either way,
// for any difference however it is spread (a lone sample off is measured exactly). A wrong
// lane, a missing voice or a shifted read stays near 0 dB and float rounding near -120 dB.
//
// Stored as little-endian doubles: the length, the energy, then the sums.
#pragma once

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace zembrik::test {

constexpr std::size_t kFingerprintSums = 256;

struct Fingerprint {
    double length = 0.0;
    double energy = 0.0;
    std::vector<double> sums = std::vector<double>(kFingerprintSums, 0.0);
};

// The splitmix64 step: 64 well-mixed bits from a counter.
inline uint64_t signBits(uint64_t counter)
{
    uint64_t z = counter * 0x9E3779B97F4A7C15ull + 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

inline Fingerprint fingerprintOf(const std::vector<float>& samples)
{
    constexpr std::size_t words = kFingerprintSums / 64;
    Fingerprint print;
    print.length = static_cast<double>(samples.size());
    for (std::size_t n = 0; n < samples.size(); ++n) {
        const double x = samples[n];
        print.energy += x * x;
        const double plusOrMinus[2] = {-x, x}; // picked by a bit, without a branch
        for (std::size_t w = 0; w < words; ++w) {
            const uint64_t signs = signBits(n * words + w);
            for (std::size_t bit = 0; bit < 64; ++bit)
                print.sums[w * 64 + bit] += plusOrMinus[signs >> bit & 1u];
        }
    }
    return print;
}

// The estimated energy of the difference relative to the energy of the reference, in dB;
// -400 when the sums are the same, +400 when the lengths differ, NaN where either holds one.
inline double differenceDb(const Fingerprint& actual, const Fingerprint& reference)
{
    if (actual.length != reference.length || actual.sums.size() != reference.sums.size())
        return 400.0;
    double error = 0.0;
    for (std::size_t i = 0; i < reference.sums.size(); ++i) {
        const double d = actual.sums[i] - reference.sums[i];
        error += d * d;
    }
    if (error == 0.0)
        return -400.0;
    return 10.0 * std::log10(error / static_cast<double>(reference.sums.size()) / reference.energy);
}

static_assert(std::endian::native == std::endian::little, "fingerprints are stored little-endian");

inline bool writeFingerprint(const std::string& path, const Fingerprint& print)
{
    std::ofstream file(path, std::ios::binary);
    std::vector<double> all{print.length, print.energy};
    all.insert(all.end(), print.sums.begin(), print.sums.end());
    file.write(reinterpret_cast<const char*>(all.data()), static_cast<std::streamsize>(all.size() * sizeof(double)));
    return static_cast<bool>(file);
}

// False when the file is missing or shorter than a fingerprint.
inline bool readFingerprint(const std::string& path, Fingerprint& print)
{
    std::ifstream file(path, std::ios::binary);
    std::vector<double> all(2 + kFingerprintSums);
    file.read(reinterpret_cast<char*>(all.data()), static_cast<std::streamsize>(all.size() * sizeof(double)));
    if (!file)
        return false;
    print.length = all[0];
    print.energy = all[1];
    print.sums.assign(all.begin() + 2, all.end());
    return true;
}

} // namespace zembrik::test
