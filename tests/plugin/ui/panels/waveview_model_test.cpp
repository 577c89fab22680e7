// The wave view's model of the built-in engine: the picture's spectrum follows the sound's
// settings for each kind of sound, with the sub octave, the band limit and the filter.
#include "plugin/wavetables/wavetable_fixtures.h"
#include "plugin/ui/panels/waveview_fixture.h"

#include "ui/panels/WaveModel.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace waveview;
using zembrik2ui::modelCycle;
using zembrik2ui::ModelInputs;

// The picture's harmonics relative to its fundamental, with the resynthesis's Lanczos
// smoothing taken out: what the sound's spectrum says they should be.
double relative(const std::vector<float>& cycle, int k, int fundamental = 1)
{
    return (amplitude(cycle, k) / lanczos(k)) / (amplitude(cycle, fundamental) / lanczos(fundamental));
}

std::vector<float> model(const ModelInputs& in, int expectedCycles = 1)
{
    std::vector<float> cycle, scratch;
    EXPECT_EQ(modelCycle(in, cycle, scratch), expectedCycles);
    return cycle;
}

ModelInputs saw(double frequency = 110.0)
{
    ModelInputs in;
    in.frequency = frequency;
    return in;
}

TEST(WaveModel, SawHarmonicsFallAsOneOverK)
{
    const auto cycle = model(saw());
    for (int k = 2; k <= 60; ++k)
        EXPECT_NEAR(relative(cycle, k), 1.0 / k, 1e-4) << k;
    float peak = 0.0f;
    for (float v : cycle)
        peak = std::max(peak, std::abs(v));
    EXPECT_NEAR(peak, 1.0f, 1e-6f);
}

// Towards shape 1 the even harmonics vanish: a square.
TEST(WaveModel, ShapeOneIsASquare)
{
    auto in = saw();
    in.shape = 1.0f;
    const auto cycle = model(in);
    for (int k = 2; k <= 40; ++k)
        EXPECT_NEAR(relative(cycle, k), k % 2 == 0 ? 0.0 : 1.0 / k, 1e-4) << k;
}

// Harmonics at or above 0.45 of the sample rate are left out, as the engine leaves them out.
TEST(WaveModel, HarmonicsAboveTheBandLimitAreLeftOut)
{
    const auto cycle = model(saw(2000.0)); // 0.45 x 48 kHz = 21.6 kHz: harmonics 1..10
    EXPECT_NEAR(relative(cycle, 10), 0.1, 1e-4);
    for (int k = 11; k <= 30; ++k)
        EXPECT_LT(amplitude(cycle, k), 1e-5) << k;
}

// The sub octave: the picture holds two cycles of the voice, its harmonics on even bins,
// the sub on bin 1 at 1.2 x sub x the voice's fundamental.
TEST(WaveModel, SubShowsTwoCyclesWithTheSubOnBinOne)
{
    auto in = saw();
    in.sub = 0.5f;
    const auto cycle = model(in, 2);
    EXPECT_NEAR(relative(cycle, 1, 2), 0.6, 1e-4);
    for (int k = 3; k <= 61; k += 2)
        EXPECT_LT(amplitude(cycle, k), 1e-5) << k;
    for (int k = 2; k <= 40; ++k)
        EXPECT_NEAR(relative(cycle, 2 * k, 2), 1.0 / k, 1e-4) << k;
}

// Phase modulation with one modulator at ratio 1 and index i: harmonic k is
// J(k-1) + (-1)^k J(k+1) of 2 pi i; the sine partials add to harmonics 2 and 3.
TEST(WaveModel, PhaseModulationFollowsItsBesselSpectrum)
{
    ModelInputs in;
    in.type = 1;
    in.frequency = 220.0;
    in.index1 = 0.2f;
    const double beta = 2.0 * std::numbers::pi * 0.2;
    const auto h = [beta](int k) { return std::cyl_bessel_j(k - 1, beta) + (k % 2 == 0 ? 1 : -1) * std::cyl_bessel_j(k + 1, beta); };
    const auto cycle = model(in);
    for (int k = 2; k <= 8; ++k)
        EXPECT_NEAR(relative(cycle, k), std::abs(h(k) / h(1)), 1e-4) << k;

    ModelInputs partials;
    partials.type = 1;
    partials.partial2 = 0.5f;
    partials.partial3 = 0.25f;
    const auto plain = model(partials);
    EXPECT_NEAR(relative(plain, 2), 0.5, 1e-4);
    EXPECT_NEAR(relative(plain, 3), 0.25, 1e-4);
    EXPECT_LT(amplitude(plain, 4), 1e-5);
}

// The wavetable model reads the oscillators' spectra between two frames at the engine's
// frame position, scaled by each oscillator's level.
TEST(WaveModel, WavetablesBlendTheirFramesAtTheFramePosition)
{
    auto table = std::make_shared<zembrik2::wt::Wavetable>();
    table->frames.assign(2, std::vector<float>(2048));
    table->framePositions = {0.0f, 1.0f};
    table->spectra.assign(2, std::vector<float>(2050));
    table->spectra[0][2 * 2 + 1] = -1024.0f; // a sine on harmonic 2
    table->spectra[1][2 * 5 + 1] = -1024.0f; // and on harmonic 5

    ModelInputs in;
    in.type = 3;
    in.oscillators.push_back({table, 0.8f, 0.25f});
    auto cycle = model(in);
    EXPECT_NEAR(relative(cycle, 5, 2), 0.25 / 0.75, 1e-4);
    EXPECT_LT(amplitude(cycle, 1), 1e-5);

    // A second oscillator adds its own frame at its level.
    in.oscillators.push_back({table, 0.4f, 1.0f});
    cycle = model(in);
    EXPECT_NEAR(relative(cycle, 5, 2), (0.25 * 0.8 + 0.4) / (0.75 * 0.8), 1e-4);

    // No oscillator with a table: nothing to draw.
    in.oscillators = {{nullptr, 1.0f, 0.0f}};
    std::vector<float> out, scratch;
    EXPECT_EQ(modelCycle(in, out, scratch), 0);
}

// Vowels: the harmonics nearest the first formant stand out from the sawtooth underneath,
// near 800 Hz for A and 325 Hz for U.
TEST(WaveModel, VowelFormantsLiftTheHarmonicsNearThem)
{
    struct Case { float vowel; int strongest; };
    for (const Case c : {Case{0.0f, 7}, Case{1.0f, 3}}) {
        ModelInputs in;
        in.type = 2;
        in.vowel = c.vowel;
        const auto cycle = model(in);
        int strongest = 2;
        for (int k = 2; k <= 30; ++k)
            if (relative(cycle, k) * k > relative(cycle, strongest) * strongest)
                strongest = k;
        EXPECT_EQ(strongest, c.strongest) << c.vowel;
    }
}

// The voice's low-pass takes the upper harmonics down but leaves the fundamental's phase.
TEST(WaveModel, FilterDampsUpperHarmonicsAndKeepsTheFundamentalPhase)
{
    const auto open = model(saw());
    auto in = saw();
    in.cutoff = 1000.0f;
    in.damping = 1.8f;
    const auto closed = model(in);
    EXPECT_NEAR(std::arg(bin(closed, 1)), std::arg(bin(open, 1)), 1e-3);
    EXPECT_NEAR(relative(closed, 2), relative(open, 2), 0.02);
    EXPECT_LT(relative(closed, 20), 0.3 * relative(open, 20));
    EXPECT_LT(relative(closed, 40), 0.1 * relative(open, 40));
}

TEST(WaveModel, UnknownEngineTypeGivesNothing)
{
    auto in = saw();
    in.type = 4;
    std::vector<float> out, scratch;
    EXPECT_EQ(modelCycle(in, out, scratch), 0);
}

// Through the processor: the built-in engine's sawtooth sound is modelled, not captured,
// whatever the scope holds.
TEST_F(WaveView, BuiltInSawIsModelledFromTheSound)
{
    setVoice(45.0f); // 110 Hz
    fillSine(110.0);
    produceEngineFrame(view);
    EXPECT_EQ(view.cyclesShown, 1);
    EXPECT_NEAR(relative(newest().raw, 2), 0.5, 1e-3);
    EXPECT_NEAR(relative(newest().raw, 5), 0.2, 1e-3);

    processor.readouts.uiMeters.subLevel = 0.4f;
    produceEngineFrame(view);
    EXPECT_EQ(view.cyclesShown, 2);
    EXPECT_NEAR(relative(newest().raw, 1, 2), 0.48, 1e-3);
}

// A wavetable sound is modelled from the oscillators that are on, their tables and levels.
TEST_F(WaveView, WavetableSoundReadsTheOscillatorTables)
{
    zembrik::test::TempHome home;
    const auto path = home.make("tables/two.wav");
    const auto bytes = zembrik::test::floatWav({zembrik::test::sineFrame(3, 0.5f), zembrik::test::sineFrame(6, 0.5f)});
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // The sound chooses its own tables, so the file table goes in after it.
    setSound("VOCAL PAD");
    ASSERT_TRUE(processor.setOscWave(0, zembrik::test::pathText(path)));
    zembrik2::test::setPlain(processor, "osc1On", 1.0f);
    zembrik2::test::setPlain(processor, "osc1Level", 1.0f);
    zembrik2::test::setPlain(processor, "osc2On", 0.0f);
    zembrik2::test::setPlain(processor, "osc3On", 0.0f);
    processor.readouts.uiMeters.subLevel = 0.0f;
    processor.readouts.uiMeters.framePosition[0] = 0.5f;
    setVoice(45.0f);
    fillSine(110.0);
    produceEngineFrame(view);
    EXPECT_NEAR(relative(newest().raw, 6, 3), 1.0, 1e-3);
    EXPECT_LT(amplitude(newest().raw, 1), 1e-4);
}

} // namespace
