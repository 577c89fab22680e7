#include "dsp/engine/osc/oscillator_tables.h"
#include "engine/math/oscillator_math.h"
#include "engine/saw/saw_stack.h"
#include "support/spectrum_probe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace zembrik::dsp;
using zembrik::test::sawTables;
using zembrik::test::sineTable;
using zembrik::test::amplitudeAt;
using zembrik::test::amplitudeSpectrum;

namespace {

struct Rendered {
    std::vector<float> left, right;
};

Rendered render(VoiceOscillatorState& state, const SawStackSettings& settings, const VoiceOscillatorInputs& in,
                size_t samples, Rng& rng)
{
    Rendered out;
    VoiceOscillatorInputs drawn = in;
    for (size_t i = 0; i < samples; ++i) {
        if (in.noise > kNoiseGate)
            drawn.noiseDraw = drawNoise(rng);
        const StereoSample s = renderSawStack(state, sawTables(), sineTable(), settings, drawn);
        out.left.push_back(s.left);
        out.right.push_back(s.right);
    }
    return out;
}

Rendered render(const SawStackSettings& settings, const VoiceOscillatorInputs& in, size_t samples)
{
    VoiceOscillatorState state;
    Rng rng;
    return render(state, settings, in, samples, rng);
}

VoiceOscillatorInputs at(double frequencyHz)
{
    VoiceOscillatorInputs in;
    in.frequencyHz = frequencyHz;
    return in;
}

} // namespace

TEST(SawStack, HarmonicCeilingFollowsRateAndOversampling)
{
    EXPECT_DOUBLE_EQ(harmonicCeilingHz(44100.0, 1), 24100.0);  // folds back above 20 kHz
    EXPECT_DOUBLE_EQ(harmonicCeilingHz(32000.0, 1), 16000.0);  // never above Nyquist's mirror
    EXPECT_DOUBLE_EQ(harmonicCeilingHz(96000.0, 1), 76000.0);
    EXPECT_DOUBLE_EQ(harmonicCeilingHz(88200.0, 2), 22050.0);  // the host's Nyquist frequency
}

// At 12 kHz with a 12 kHz ceiling every saw reads the single-sine level, and with all
// phases together each saw peaks at exactly 1 a quarter cycle in: the first sample shows
// the stack's gain directly.
TEST(SawStack, CountSelectsPositionsAndGain)
{
    const struct { int32_t count; std::vector<int> positions; float stackGain; } cases[] = {
        {-3, {4}, 2.25f},
        {1, {4}, 2.25f},
        {2, {4}, 2.25f}, // one saw: 3 x 0.75
        {3, {0, 4, 8}, std::sqrt(3.0f)},
        {4, {0, 4, 8}, std::sqrt(3.0f)},
        {5, {0, 2, 4, 6, 8}, std::sqrt(9.0f / 5.0f)},
        {7, {0, 1, 3, 4, 5, 7, 8}, std::sqrt(9.0f / 7.0f)},
        {8, {0, 1, 3, 4, 5, 7, 8}, std::sqrt(9.0f / 7.0f)},
        {9, {0, 1, 2, 3, 4, 5, 6, 7, 8}, 1.0f},
        {40, {0, 1, 2, 3, 4, 5, 6, 7, 8}, 1.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        const SawStackSettings settings = sawStackSettings(c.count, 48000.0, 2);
        ASSERT_EQ(settings.count, static_cast<int>(c.positions.size()));
        EXPECT_FLOAT_EQ(settings.gain, c.stackGain);

        float left = 0.0f, right = 0.0f;
        for (int j : c.positions) {
            left += c.stackGain * kSawGain[j] * kSawLeft[j];
            right += c.stackGain * kSawGain[j] * kSawRight[j];
        }
        const Rendered out = render(settings, at(12000.0), 4);
        EXPECT_NEAR(out.left[0], left, 1e-5f);
        EXPECT_NEAR(out.right[0], right, 1e-5f);
        EXPECT_NEAR(out.left[2], -left, 1e-5f);
    }
    // The lone saw: 3 x 0.75 x 0.62 on each side of the centre pan.
    const Rendered lone = render(sawStackSettings(2, 48000.0, 2), at(12000.0), 1);
    EXPECT_NEAR(lone.left[0], 3.0f * 0.75f * 0.62f * 0.707f, 1e-5f);
    EXPECT_NEAR(lone.right[0], lone.left[0], 1e-7f);
}

// A saw minus its copy half a cycle later keeps only the odd harmonics, doubled; the
// blend divides by 1 + 0.55 x pulse so the level stays put.
TEST(SawStack, PulseBlendCancelsEvenHarmonics)
{
    const double rate = 48000.0;
    const size_t n = 4800; // 10 Hz bins
    const SawStackSettings settings = sawStackSettings(1, rate, 1);
    const std::vector<double> saw = amplitudeSpectrum(render(settings, at(1000.0), n).left);

    const struct { float pulse; double odd, even; } cases[] = {
        {1.0f, 2.0 / 1.55, 0.0},
        {0.5f, 1.5 / 1.275, 0.5 / 1.275},
        {0.0005f, 1.0, 1.0}, // below the 0.001 gate: the plain saw
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pulse);
        VoiceOscillatorInputs in = at(1000.0);
        in.pulse = c.pulse;
        const std::vector<double> blended = amplitudeSpectrum(render(settings, in, n).left);
        for (int h = 1; h <= 12; ++h) {
            const size_t bin = static_cast<size_t>(100 * h);
            const double expected = saw[bin] * (h % 2 ? c.odd : c.even);
            EXPECT_NEAR(blended[bin], expected, 1e-5 + 1e-4 * saw[bin]) << "harmonic " << h;
        }
    }
}

// Every partial the stack renders is a harmonic below the ceiling, or its mirror image
// about Nyquist; every other bin is empty, and the harmonics that do play have the saw's
// 1/h slope. Only when the read uses nearly all of a table's 1024 harmonics does the
// four-point interpolation itself leave images, near -70 dB.
TEST(SawStack, NoPartialAboveTheHarmonicCeiling)
{
    const struct { double rate; uint32_t oversampling; double f; double strayLimit; } cases[] = {
        {96000.0, 2, 1010.0, 1e-5}, // ceiling 24000 Hz: harmonics up to 23
        {48000.0, 1, 1730.0, 1e-5}, // ceiling 28000 Hz: harmonics 14..16 fold to 20..24 kHz
        {44100.0, 1, 440.0, 1e-5},
        {88200.0, 2, 70.0, 1e-4},
        {96000.0, 2, 20.0, 1e-3},   // below the lowest level's limit: all 1024 harmonics
        {96000.0, 2, 9000.0, 1e-5}, // two harmonics
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.f);
        const size_t n = static_cast<size_t>(c.rate / 10.0); // 10 Hz bins
        const SawStackSettings settings = sawStackSettings(1, c.rate, c.oversampling);
        const std::vector<double> spectrum = amplitudeSpectrum(render(settings, at(c.f), n).left);

        std::vector<bool> allowed(spectrum.size(), false);
        int harmonics = 0;
        for (int h = 1; h * c.f < settings.harmonicCeilingHz; ++h) {
            double folded = std::fmod(h * c.f, c.rate);
            folded = std::min(folded, c.rate - folded);
            allowed[static_cast<size_t>(std::lround(folded / 10.0))] = true;
            harmonics = h;
        }
        const double fundamental = spectrum[static_cast<size_t>(c.f / 10.0)];
        double loudestStray = 0.0;
        for (size_t k = 0; k < spectrum.size(); ++k)
            if (!allowed[k])
                loudestStray = std::max(loudestStray, spectrum[k]);
        EXPECT_LT(loudestStray, fundamental * c.strayLimit);

        // Harmonics well inside the band keep the saw's slope (the upper levels of the
        // read blend in only near the top).
        for (int h = 2; h <= std::min(harmonics / 2, 40); ++h)
            EXPECT_NEAR(spectrum[static_cast<size_t>(std::lround(h * c.f / 10.0))] * h / fundamental, 1.0, 0.01) << h;
    }
}

// A fully bloomed, detuned nine-saw stack still stays under the ceiling: the band level
// allows for the widest saw. At 1040 Hz the centre saw alone could keep 22 harmonics, but
// the widest saw's 22nd would cross the ceiling.
TEST(SawStack, DetunedStackStaysBelowTheCeiling)
{
    const double rate = 96000.0;
    const SawStackSettings settings = sawStackSettings(9, rate, 2);
    VoiceOscillatorInputs in = at(1040.0);
    in.detuneCents = 30.0f;
    in.bloom = 3.2f;
    const Rendered out = render(settings, in, 9600);
    // The widest saw plays on the right only.
    const double reference = amplitudeAt(out.right, 1040.0, rate);
    for (double hz = settings.harmonicCeilingHz + 50.0; hz < rate / 2; hz += 20.0)
        ASSERT_LT(amplitudeAt(out.right, hz, rate), reference * 1e-4) << hz;
}

TEST(SawStack, SubSoundsOneOctaveDown)
{
    const double rate = 48000.0;
    const SawStackSettings settings = sawStackSettings(9, rate, 1);
    VoiceOscillatorInputs in = at(1000.0);
    const Rendered plain = render(settings, in, 4800);
    in.sub = 0.6f;
    const Rendered withSub = render(settings, in, 4800);

    std::vector<float> left(plain.left.size());
    for (size_t i = 0; i < left.size(); ++i) {
        left[i] = withSub.left[i] - plain.left[i];
        ASSERT_NEAR(withSub.right[i] - plain.right[i], left[i], 1e-6f);
    }
    std::vector<double> spectrum = amplitudeSpectrum(left);
    EXPECT_NEAR(spectrum[50], 0.9 * 0.6, 1e-4); // 500 Hz
    spectrum[50] = 0.0;
    EXPECT_LT(*std::max_element(spectrum.begin(), spectrum.end()), 1e-4);
}

// Noise is one draw per channel, left first, each in [-1, 1); the stack adds the draw it is
// given at 0.45 x the noise level, and nothing at or below the gate.
TEST(SawStack, NoiseAddsTheDrawAboveTheGate)
{
    Rng rng, expected;
    for (int i = 0; i < 1000; ++i) {
        const StereoSample draw = drawNoise(rng);
        const double left = 2.0 * (next(expected) - 1.0) / 2147483648.0 - 1.0;
        const double right = 2.0 * (next(expected) - 1.0) / 2147483648.0 - 1.0;
        ASSERT_EQ(draw.left, static_cast<float>(left));
        ASSERT_EQ(draw.right, static_cast<float>(right));
        ASSERT_GE(draw.left, -1.0f);
        ASSERT_LT(draw.right, 1.0f);
    }

    const SawStackSettings settings = sawStackSettings(3, 48000.0, 1);
    for (const float level : {0.0005f, 0.8f}) {
        VoiceOscillatorState quiet, noisy;
        VoiceOscillatorInputs in = at(220.0);
        VoiceOscillatorInputs silent = in;
        in.noise = level;
        for (int i = 0; i < 64; ++i) {
            in.noiseDraw = drawNoise(rng);
            const StereoSample with = renderSawStack(noisy, sawTables(), sineTable(), settings, in);
            const StereoSample without = renderSawStack(quiet, sawTables(), sineTable(), settings, silent);
            const float scale = level > kNoiseGate ? 0.45f * level : 0.0f;
            ASSERT_NEAR(with.left - without.left, scale * in.noiseDraw.left, 1e-6);
            ASSERT_NEAR(with.right - without.right, scale * in.noiseDraw.right, 1e-6);
        }
    }
}

TEST(SawStack, DetuneAndWalksSpreadTheSaws)
{
    // Three saws, 20 cents detune with bloom 1.5 and 4 cents of wash widening: the outer
    // saws sit (1.5 x 20 + 4) = 34 cents from the centre, plus their own walk.
    const double rate = 48000.0;
    const SawStackSettings settings = sawStackSettings(3, rate, 1);
    VoiceOscillatorState state;
    state.walk[0] = 2.0f;
    state.walk[8] = -3.0f;
    VoiceOscillatorInputs in = at(300.0);
    in.detuneCents = 20.0f;
    in.bloom = 1.5f;
    in.extraSpreadCents = 4.0f;
    Rng rng;
    render(state, settings, in, 1000, rng);
    const double cycles = 1000 * 300.0 / rate;
    const struct { int j; double cents; } saws[] = {{0, -34.0 + 2.0}, {4, 0.0}, {8, 34.0 - 3.0}};
    for (const auto& s : saws)
        EXPECT_NEAR(state.sawPhase[s.j], std::fmod(cycles * centFactor(s.cents), 1.0), 1e-9) << s.j;
    EXPECT_EQ(state.sawPhase[1], 0.0); // not in the three-saw stack
}

TEST(SawStack, BandLevelAllowsForTheWidestSaw)
{
    // 1024 harmonics fit: level 0 or below; one harmonic: level 40.
    EXPECT_LE(sawBandLevel(20.0, 24000.0, 0.0f), 0.0f);
    EXPECT_FLOAT_EQ(sawBandLevel(24000.0, 24000.0, 0.0f), 40.0f);
    EXPECT_FLOAT_EQ(sawBandLevel(48000.0, 24000.0, 0.0f), 40.0f);
    // 24 harmonics fit: a quarter octave per level below 1024.
    EXPECT_NEAR(sawBandLevel(1000.0, 24000.0, 0.0f), 4.0 * std::log2(1024.0 / 24.0), 1e-5);
    // Detune narrows the band by its bloomed width, either sign.
    const double widest = 1000.0 * (1.0 + 50.0 * 0.0006 * 3.2);
    EXPECT_NEAR(sawBandLevel(1000.0, 24000.0, -50.0f), 4.0 * std::log2(1024.0 / (24000.0 / widest)), 1e-5);
}

TEST(SawWalks, DrawNewTargetsOnlyOnArrival)
{
    VoiceOscillatorState state;
    Rng rng, expected;
    advanceSawWalks(state, rng, -1.2f, 1.2f);
    for (int k = 0; k < kSawStackSize; ++k) {
        const float target = -1.2f + 2.4f * fraction31(expected);
        EXPECT_FLOAT_EQ(state.walkTarget[k], target);
        EXPECT_FLOAT_EQ(state.walk[k], 0.02f * target);
    }
    EXPECT_EQ(rng.state, expected.state);

    // Only walk 5, within 0.05 cent of its target, draws again.
    for (float& walk : state.walk)
        walk = 5.0f;
    state.walk[5] = state.walkTarget[5] - 0.04f;
    const float kept = state.walkTarget[2];
    const float walk2 = state.walk[2];
    advanceSawWalks(state, rng, -1.2f, 1.2f);
    EXPECT_FLOAT_EQ(state.walkTarget[5], -1.2f + 2.4f * fraction31(expected));
    EXPECT_EQ(rng.state, expected.state);
    EXPECT_EQ(state.walkTarget[2], kept);
    EXPECT_FLOAT_EQ(state.walk[2], walk2 + 0.02f * (kept - walk2));
}
