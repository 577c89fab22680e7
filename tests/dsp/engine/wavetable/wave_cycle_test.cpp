// Building a wavetable cycle from a table's spectra: frame choice and blending, the harmonic
// limit, DC removal, the morph and the cut after it, the guard sample, and the builds that
// must leave the output alone.
#include "engine/wavetable/wave.h"

#include "support/alloc_counter.h"
#include "wt/morph.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <vector>

using namespace zembrik::dsp;

namespace {

using Wave = std::function<double(double)>; // phase in cycles to a sample value

// Samples the wave at phases n / kCycleLength, so sample 0 is phase 0 and the last sample falls
// one step short of a full cycle, which leaves the cycle periodic for the transform.
std::vector<float> sampled(const Wave& wave)
{
    std::vector<float> cycle(kCycleLength);
    for (size_t n = 0; n < kCycleLength; ++n)
        cycle[n] = static_cast<float>(wave(static_cast<double>(n) / kCycleLength));
    return cycle;
}

// The harmonic counts whole cycles across phases 0 to 1 and the offset is in radians: harmonic 3
// with offset π/2 is harmonic 3 shifted a quarter of its own cycle.
double sine(double harmonic, double phase, double amplitude, double offset = 0.0)
{
    return amplitude * std::sin(2.0 * std::numbers::pi * harmonic * phase + offset);
}

// A table of the given frames at the given positions, spectra made as an install makes them.
SlotTable makeTable(const std::vector<Wave>& waves, const std::vector<float>& positions)
{
    CycleFft fft;
    SlotTable table;
    // One frame and one spectrum of kSpectrumFloats floats per wave, in the given order; the frame
    // is pushed first so the transform reads the stored samples.
    for (const Wave& wave : waves) {
        table.frames.push_back(sampled(wave));
        std::vector<float> spectrum(kSpectrumFloats);
        fft_forward(fft, table.frames.back().data(), spectrum.data());
        table.spectra.push_back(std::move(spectrum));
    }
    // Positions are taken as given, not matched to the waves, so a test can give more positions
    // than spectra.
    table.positions = positions;
    return table;
}

class WaveCycle : public ::testing::Test {
protected:
    // Builds into a fresh output and checks the guard sample after every build.
    std::vector<float> build(const SlotTable& table, float position, int limit, int mode = morphOff,
                             float amount = 0.0f, uint32_t seed = 1)
    {
        // A zero-filled output of kGuardedCycleLength floats, its whole size passed on.
        std::vector<float> output(kGuardedCycleLength, 0.0f);
        buildCycle(builder, output.data(), output.size(), table, position, mode, amount, limit, seed);
        // The float after the cycle must repeat sample 0; EXPECT rather than ASSERT, so the output
        // is still returned and checked sample by sample.
        EXPECT_EQ(output[kCycleLength], output[0]) << "guard sample";
        return output;
    }

    static void expectCycle(const std::vector<float>& cycle, const Wave& expected, float tolerance = 2e-5f)
    {
        // Stops at the first sample off by more than the tolerance; 2e-5 covers float rounding
        // through the transform and back.
        for (size_t n = 0; n < kCycleLength; ++n)
            ASSERT_NEAR(cycle[n], expected(static_cast<double>(n) / kCycleLength), tolerance) << "sample " << n;
    }

    // A fresh fixture per test, but within a test every build goes through this one builder, so
    // later builds run after earlier ones have used it.
    CycleBuilder builder;
};

// DC, a fundamental at an odd phase, and harmonics 5 and 300.
const Wave busy = [](double p) { return 0.4 + sine(1, p, 0.8, 0.7) + sine(5, p, 0.3) + sine(300, p, 0.2, 1.1); };

} // namespace

TEST_F(WaveCycle, OneFrameTablePlaysThatFrameWithoutDcAtAnyPosition)
{
    const SlotTable table = makeTable({busy}, {0.0f});
    for (float position : {0.0f, 0.6f, 1.0f, std::numeric_limits<float>::quiet_NaN()}) {
        SCOPED_TRACE(testing::Message() << "position " << position);
        // The 0.4 of DC is removed, and with one frame every position, NaN included, plays that
        // frame.
        expectCycle(build(table, position, 1024), [](double p) { return busy(p) - 0.4; });
    }
}

TEST_F(WaveCycle, HarmonicLimitKeepsHarmonicsOneToH)
{
    const SlotTable table = makeTable({busy}, {0.0f});
    struct Case {
        int limit;
        Wave expected;
    };
    // Limit 256 keeps harmonics 1 and 5 but drops 300, 512 keeps all three, 5000 plays as 1024,
    // and 0 or below gives silence.
    const Case cases[] = {
        {1, [](double p) { return sine(1, p, 0.8, 0.7); }}, // a sine with the fundamental's amplitude and phase
        {4, [](double p) { return sine(1, p, 0.8, 0.7); }},
        {256, [](double p) { return sine(1, p, 0.8, 0.7) + sine(5, p, 0.3); }},
        {512, [](double p) { return busy(p) - 0.4; }},
        {5000, [](double p) { return busy(p) - 0.4; }}, // clamped to 1024
        {0, [](double) { return 0.0; }},
        {-3, [](double) { return 0.0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "limit " << c.limit);
        expectCycle(build(table, 0.0f, c.limit), c.expected);
    }
}

TEST_F(WaveCycle, NyquistHarmonicPlaysOnlyAtTheFullLimit)
{
    // With a cycle of 2048 samples, harmonic 1024 is the highest bin; a cosine is used there
    // because a sine at that harmonic samples to zero.
    const SlotTable table = makeTable({[](double p) { return std::cos(2.0 * std::numbers::pi * 1024 * p); }}, {0.0f});
    expectCycle(build(table, 0.0f, 1024), [](double p) { return std::cos(2.0 * std::numbers::pi * 1024 * p); });
    expectCycle(build(table, 0.0f, 1023), [](double) { return 0.0; });
}

TEST_F(WaveCycle, PositionsBetweenFramesBlendTheirComplexBins)
{
    // Frames 0 and 1 hold the same partial a quarter cycle apart: their 50/50 blend is
    // weaker than either. Frame 2 is a different harmonic altogether.
    const Wave f0 = [](double p) { return sine(3, p, 1.0); };
    const Wave f1 = [](double p) { return sine(3, p, 1.0, std::numbers::pi / 2); };
    const Wave f2 = [](double p) { return 0.2 + sine(7, p, 0.5); };
    const SlotTable table = makeTable({f0, f1, f2}, {0.0f, 0.5f, 1.0f});
    struct Case {
        float position;
        double weight0, weight1, weight2;
    };
    // Traced: 0.625 is a quarter of the way from frame 1 at 0.5 to frame 2 at 1.0, so weights 0.75
    // and 0.25; -2.0 lies below the first position and plays frame 0. Frame 2's 0.2 of DC is
    // removed.
    const Case cases[] = {
        {0.0f, 1.0, 0.0, 0.0},
        {0.25f, 0.5, 0.5, 0.0},
        {0.5f, 0.0, 1.0, 0.0},
        {0.625f, 0.0, 0.75, 0.25},
        {1.0f, 0.0, 0.0, 1.0},
        {-2.0f, 1.0, 0.0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "position " << c.position);
        expectCycle(build(table, c.position, 1024), [&](double p) {
            return c.weight0 * f0(p) + c.weight1 * f1(p) + c.weight2 * (f2(p) - 0.2);
        });
    }
    // The half-way blend of the two phases has amplitude cos(π/4), not 1.
    const std::vector<float> half = build(table, 0.25f, 1024);
    // sin(3w) and sin(3w + π/2), each weighted 0.5, sum to a peak of √2 / 2 ≈ 0.707; blending
    // magnitudes instead of complex bins would keep a peak of 1.
    float peak = 0.0f;
    for (size_t n = 0; n < kCycleLength; ++n)
        peak = std::max(peak, std::abs(half[n]));
    EXPECT_NEAR(peak, std::sqrt(0.5f), 1e-3f);
}

TEST_F(WaveCycle, PlainBlendWithoutAMorph)
{
    const SlotTable table = makeTable({busy}, {0.0f});
    const std::vector<float> plain = build(table, 0.0f, 1024);
    // Low-pass at 0.0005, morphOff at 1 and the unknown mode 9 all give the plain cycle, while
    // low-pass at 0.5 must change it.
    EXPECT_EQ(build(table, 0.0f, 1024, morphLowPass, 0.0005f), plain);
    EXPECT_EQ(build(table, 0.0f, 1024, morphOff, 1.0f), plain);
    EXPECT_EQ(build(table, 0.0f, 1024, 9, 1.0f), plain);
    EXPECT_NE(build(table, 0.0f, 1024, morphLowPass, 0.5f), plain);
}

TEST_F(WaveCycle, EnergyTheMorphMovesAboveTheLimitIsCut)
{
    // Stretch at 1 doubles harmonic 5 to 10, with half of it spilling into 9 and 11.
    const SlotTable table = makeTable({[](double p) { return std::cos(2.0 * std::numbers::pi * 5 * p); }}, {0.0f});
    // Limit 8 cuts all of 9, 10 and 11; 16 keeps them; 10 keeps 9 and 10 and drops only 11.
    expectCycle(build(table, 0.0f, 8, morphStretch, 1.0f), [](double) { return 0.0; });
    expectCycle(build(table, 0.0f, 16, morphStretch, 1.0f), [](double p) {
        const double w = 2.0 * std::numbers::pi * p;
        return 0.5 * std::cos(9 * w) + std::cos(10 * w) + 0.5 * std::cos(11 * w);
    });
    expectCycle(build(table, 0.0f, 10, morphStretch, 1.0f), [](double p) {
        const double w = 2.0 * std::numbers::pi * p;
        return 0.5 * std::cos(9 * w) + std::cos(10 * w);
    });
}

TEST_F(WaveCycle, SeedPicksTheRandomPattern)
{
    const SlotTable table = makeTable({busy}, {0.0f});
    // The same seed gives the same cycle to the bit and seed 2 a different one.
    const std::vector<float> one = build(table, 0.0f, 1024, morphRandomAmps, 1.0f, 1);
    EXPECT_EQ(build(table, 0.0f, 1024, morphRandomAmps, 1.0f, 1), one);
    EXPECT_NE(build(table, 0.0f, 1024, morphRandomAmps, 1.0f, 2), one);
}

TEST_F(WaveCycle, UnusableInputsLeaveTheOutputAsItWas)
{
    const SlotTable good = makeTable({busy, busy}, {0.0f, 1.0f});
    SlotTable noSpectra = good;
    noSpectra.spectra.clear();
    SlotTable shortSpectrum = good;
    shortSpectrum.spectra[1].resize(kSpectrumFloats - 1);

    // Filled with 0.25 so that any write would show.
    std::vector<float> output(kGuardedCycleLength, 0.25f);
    const std::vector<float> before = output;
    buildCycle(builder, output.data(), output.size(), noSpectra, 0.5f, morphOff, 0.0f, 1024, 1);
    EXPECT_EQ(output, before) << "no spectra";
    buildCycle(builder, output.data(), output.size(), shortSpectrum, 0.5f, morphOff, 0.0f, 1024, 1);
    EXPECT_EQ(output, before) << "a spectrum of 2049 floats";
    // A buffer of kCycleLength floats has no room for the guard sample.
    buildCycle(builder, output.data(), kCycleLength, good, 0.5f, morphOff, 0.0f, 1024, 1);
    EXPECT_EQ(output, before) << "an output of 2048 floats";
    // A null output has nothing to compare; the call only has to return.
    buildCycle(builder, nullptr, kGuardedCycleLength, good, 0.5f, morphOff, 0.0f, 1024, 1);
}

TEST_F(WaveCycle, MorePositionsThanSpectraChoosesOnlyFramesWithSpectra)
{
    const Wave second = [](double p) { return sine(2, p, 0.5); };
    // Three positions but two spectra: position 1.0 would point at the third, which has none, and
    // the cycle played is the second frame.
    SlotTable table = makeTable({busy, second}, {0.0f, 0.5f, 1.0f});
    expectCycle(build(table, 1.0f, 1024), second);
}

TEST_F(WaveCycle, AllocatesNothing)
{
    const SlotTable table = makeTable({busy, busy}, {0.0f, 1.0f});
    std::vector<float> output(kGuardedCycleLength);
    // Counts only allocations made after this point, so the table and output made above are not
    // counted; the loop covers each mode from morphOff through morphDisperse.
    zembrik::test::AllocationScope scope;
    for (int mode = morphOff; mode <= morphDisperse; ++mode)
        buildCycle(builder, output.data(), output.size(), table, 0.3f, mode, 0.7f, 512, 2);
    EXPECT_EQ(scope.count(), 0u);
}
