// The fingerprints the reference scenes are stored as: the difference they give between two
// renderings is the one the samples give, within the stated 1.3 dB, for differences of every
// kind, from rounding to a missing voice; and they come back from their file as they went in.
#include "support/difference_db.h"
#include "dsp/engine/render_fingerprint.h"
#include "support/table_fixtures.h"
#include "support/test_signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr size_t kLength = 40000;
constexpr double kRate = 48000.0;

// A chord of three sines, the second voice of which may be left out.
std::vector<float> chord(bool secondVoice)
{
    std::vector<float> x = zembrik::test::sine(kLength, 220.0, kRate, 0.3f);
    const std::vector<float> fifth = zembrik::test::sine(kLength, 330.0, kRate, 0.2f);
    const std::vector<float> tenth = zembrik::test::sine(kLength, 554.0, kRate, 0.1f);
    for (size_t i = 0; i < kLength; ++i)
        x[i] += (secondVoice ? fifth[i] : 0.0f) + tenth[i];
    return x;
}

// Adds noise of `amplitude` over samples [from, to).
std::vector<float> withNoise(std::vector<float> x, float amplitude, size_t from, size_t to)
{
    const std::vector<float> n = zembrik::test::noise(to - from, 7u);
    for (size_t i = from; i < to; ++i)
        x[i] += amplitude * n[i - from];
    return x;
}

struct DifferenceCase {
    const char* name;
    std::function<std::vector<float>(const std::vector<float>&)> alter;
};

const DifferenceCase kDifferences[] = {
    {"rounding-sized noise", [](const std::vector<float>& x) { return withNoise(x, 1e-6f, 0, kLength); }},
    {"noise in a short burst", [](const std::vector<float>& x) { return withNoise(x, 1e-4f, 20000, 20400); }},
    {"a lone sample off",
     [](const std::vector<float>& x) {
         std::vector<float> y = x;
         y[12345] += 1e-3f;
         return y;
     }},
    {"a read shifted by a sample",
     [](const std::vector<float>& x) {
         std::vector<float> y(x.size(), 0.0f);
         std::copy(x.begin(), x.end() - 1, y.begin() + 1);
         return y;
     }},
    {"a missing voice", [](const std::vector<float>&) { return chord(false); }},
    {"the sign flipped", [](const std::vector<float>& x) {
         std::vector<float> y = x;
         for (float& v : y)
             v = -v;
         return y;
     }},
};

TEST(RenderFingerprint, GivesTheDifferenceOfTheSamplesWithinItsStatedSpread)
{
    const std::vector<float> reference = chord(true);
    const zembrik::test::Fingerprint stored = zembrik::test::fingerprintOf(reference);
    for (const DifferenceCase& c : kDifferences) {
        const std::vector<float> actual = c.alter(reference);
        const double samples = zembrik::test::differenceDb(actual, reference);
        const double printed = zembrik::test::differenceDb(zembrik::test::fingerprintOf(actual), stored);
        EXPECT_NEAR(printed, samples, 1.3) << c.name;
    }
}

TEST(RenderFingerprint, TellsSameRenderingsAndOtherLengthsApart)
{
    const std::vector<float> reference = chord(true);
    const zembrik::test::Fingerprint stored = zembrik::test::fingerprintOf(reference);
    EXPECT_EQ(zembrik::test::differenceDb(zembrik::test::fingerprintOf(reference), stored), -400.0);
    const std::vector<float> shorter(reference.begin(), reference.end() - 1);
    EXPECT_EQ(zembrik::test::differenceDb(zembrik::test::fingerprintOf(shorter), stored), 400.0);
}

TEST(RenderFingerprint, ComesBackFromItsFileAsItWasWritten)
{
    const zembrik::test::TempDir dir;
    const std::string path = dir.file("scene.bin");
    const zembrik::test::Fingerprint written = zembrik::test::fingerprintOf(chord(true));
    ASSERT_TRUE(zembrik::test::writeFingerprint(path, written));
    zembrik::test::Fingerprint read;
    ASSERT_TRUE(zembrik::test::readFingerprint(path, read));
    EXPECT_EQ(read.length, written.length);
    EXPECT_EQ(read.energy, written.energy);
    EXPECT_EQ(read.sums, written.sums);

    // A file cut short is no fingerprint.
    std::filesystem::resize_file(path, std::filesystem::file_size(path) - 1);
    EXPECT_FALSE(zembrik::test::readFingerprint(path, read));
    std::filesystem::remove(path);
    EXPECT_FALSE(zembrik::test::readFingerprint(path, read));
}

} // namespace
