// Building a table from what the DSP library loaded: frames cleaned and scaled together,
// positions spread over 0..1, one spectrum per frame in the engine's layout.
#include "plugin/wavetables/wavetable_fixtures.h"

#include "wavetables/Wavetable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <complex>
#include <limits>

namespace {

using zembrik::test::floatWav;
using zembrik::test::sineFrame;
using zembrik::test::TempDir;
using zembrik2::wt::WavetablePtr;

// Writes the frames as a float WAV in a temporary folder, loads it through wavetable_load_file and
// wraps the handle with the given group and key; the table's name comes from the file name
// ("table").
WavetablePtr buildFromFrames(const std::vector<std::vector<float>>& frames)
{
    TempDir dir;
    const std::string path = dir.write("table.wav", floatWav(frames));
    return zembrik2::wt::makeWavetable(wavetable_load_file(path.c_str(), nullptr), "GROUP", "KEY");
}

float peakOf(const std::vector<float>& frame)
{
    float peak = 0.0f;
    for (float s : frame)
        peak = std::max(peak, std::abs(s));
    return peak;
}

// The sum is kept in double so 2048 small float samples do not lose precision when checking for a
// zero mean.
double meanOf(const std::vector<float>& frame)
{
    double sum = 0.0;
    for (float s : frame)
        sum += s;
    return sum / static_cast<double>(frame.size());
}

TEST(WavetableBuild, ANullHandleGivesNoTable)
{
    // A null handle yields no table, whatever the group and key.
    EXPECT_EQ(zembrik2::wt::makeWavetable(nullptr, "BASIC", "factory:NONE"), nullptr);
}

TEST(WavetableBuild, FramePositionsSpreadFromZeroToOne)
{
    struct Case {
        size_t frames;
        std::vector<float> positions;
    };
    // Positions are spread evenly from 0 to 1, i/(n-1): a single frame sits at 0, two at 0 and 1,
    // five at quarter steps.
    for (const Case& c : {Case{1, {0.0f}}, Case{2, {0.0f, 1.0f}}, Case{5, {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}}}) {
        const WavetablePtr table = buildFromFrames(std::vector<std::vector<float>>(c.frames, sineFrame(1, 0.5f)));
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(table->framePositions, c.positions) << c.frames;
        EXPECT_EQ(table->frames.size(), static_cast<size_t>(c.frames));
        EXPECT_EQ(table->spectra.size(), c.frames);
        EXPECT_EQ(table->name, "table");
        EXPECT_EQ(table->group, "GROUP");
        EXPECT_EQ(table->key, "KEY");
    }
}

TEST(WavetableBuild, FramesLoseTheirOffsetAndShareOnePeak)
{
    std::vector<float> withNan = sineFrame(3, 0.9f);
    withNan[100] = std::numeric_limits<float>::quiet_NaN();
    std::vector<float> withInfinity = sineFrame(3, 0.9f);
    withInfinity[7] = std::numeric_limits<float>::infinity();

    // The frames are a 0.5 sine with a 0.3 offset, a 2.0 sine with a -1.0 offset, a constant 0.7,
    // and two 0.9 sines spoiled by a NaN and an infinity.
    const WavetablePtr table = buildFromFrames({sineFrame(1, 0.5f, 0.3f), sineFrame(2, 2.0f, -1.0f),
                                                std::vector<float>(2048, 0.7f), withNan, withInfinity});
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->frames.size(), 5u);

    // Peaks 0.5 and 2.0 after the offsets go: both divided by 2.0.
    EXPECT_NEAR(peakOf(table->frames[0]), 0.25f, 1e-4f);
    EXPECT_NEAR(peakOf(table->frames[1]), 1.0f, 1e-6f);
    for (size_t n : {0u, 300u, 1500u})
        EXPECT_NEAR(table->frames[0][n], sineFrame(1, 0.25f)[n], 1e-4f) << n;
    EXPECT_NEAR(meanOf(table->frames[0]), 0.0, 1e-6);
    EXPECT_NEAR(meanOf(table->frames[1]), 0.0, 1e-6);
    // A constant frame, and frames whose mean is not finite, end up silent.
    for (size_t i : {2u, 3u, 4u})
        EXPECT_EQ(peakOf(table->frames[i]), 0.0f) << i;
}

TEST(WavetableBuild, AllConstantFramesStaySilent)
{
    // Every frame is constant, so after the offset goes the shared peak is 0; both frames and
    // spectra come out all zero.
    const WavetablePtr table = buildFromFrames({std::vector<float>(2048, 0.5f), std::vector<float>(2048, -0.25f)});
    ASSERT_NE(table, nullptr);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(peakOf(table->frames[i]), 0.0f);
        EXPECT_EQ(peakOf(table->spectra[i]), 0.0f);
    }
}

TEST(WavetableBuild, SpectraAreTheUnscaledForwardTransformOfEachFrame)
{
    std::vector<float> mixed(2048);
    const std::vector<float> low = sineFrame(1, 0.6f), high = sineFrame(7, 0.3f);
    for (size_t n = 0; n < mixed.size(); ++n)
        mixed[n] = low[n] + high[n] + (n < 512 ? 0.2f : -0.1f);
    const WavetablePtr table = buildFromFrames({mixed, sineFrame(2, 1.0f)});
    ASSERT_NE(table, nullptr);

    for (size_t f = 0; f < 2; ++f) {
        const std::vector<float>& x = table->frames[f];
        const std::vector<float>& spectrum = table->spectra[f];
        // 2050 floats are 1025 complex bins (0..1024 of a 2048-sample frame) stored as interleaved
        // real and imaginary parts.
        ASSERT_EQ(spectrum.size(), 2050u);
        for (size_t k : {0u, 1u, 2u, 3u, 7u, 100u, 1023u, 1024u}) {
            std::complex<double> bin = 0.0;
            for (size_t n = 0; n < x.size(); ++n)
                bin += static_cast<double>(x[n]) * std::polar(1.0, -2.0 * std::numbers::pi * static_cast<double>(k * n) / 2048.0);
            EXPECT_NEAR(spectrum[2 * k], bin.real(), 2e-3) << f << " " << k;
            EXPECT_NEAR(spectrum[2 * k + 1], bin.imag(), 2e-3) << f << " " << k;
        }
    }
    // A sine of amplitude A at harmonic 2 has magnitude 1024 A there.
    EXPECT_NEAR(std::hypot(table->spectra[1][4], table->spectra[1][5]), 1024.0 * peakOf(table->frames[1]), 0.1);
}

} // namespace
