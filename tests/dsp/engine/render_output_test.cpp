// The voice filter and the output stage of the renderer: filter coefficients and response,
// the cutoff limits, stereo width and the tuning.
#include "zembrik_dsp.h"
#include "zembrik_dsp_defaults.h"

#include "engine/engine_handle.h"
#include "common/tuning.h"
#include "engine/voice/voice_filter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

using namespace zembrik::dsp;

namespace {

struct Stereo {
    std::vector<float> left, right;
};

struct EngineDeleter {
    void operator()(::Engine* e) const { engine_free(e); }
};

// A C major chord held for `seconds` at 96 kHz (no oversampling), from a fresh engine.
Stereo renderChord(const EngineParams& params, double seconds = 0.1)
{
    std::unique_ptr<::Engine, EngineDeleter> engine(engine_new());
    constexpr int block = 128;
    engine_prepare(engine.get(), 96000.0, block, 0);
    for (int note : {60, 64, 67})
        engine_note_on(engine.get(), note, 0.8f);
    const size_t n = static_cast<size_t>(seconds * 96000.0) / block * block;
    Stereo out{std::vector<float>(n, 0.0f), std::vector<float>(n, 0.0f)};
    for (size_t i = 0; i < n; i += block)
        engine_process(engine.get(), &out.left[i], &out.right[i], block, &params, 1.0f, nullptr, 0, nullptr);
    return out;
}

double rms(const std::vector<float>& x)
{
    double sum = 0.0;
    for (float v : x)
        sum += double(v) * v;
    return std::sqrt(sum / x.size());
}

// Gain of the voice filter for a steady sine, measured over the second half of two seconds.
double filterGain(int32_t type, double cutoff, double frequency, double rate)
{
    Voice voice;
    const float damping = filterDamping(0.0f);
    setVoiceFilter(voice, static_cast<float>(cutoff), damping, rate);
    const int n = static_cast<int>(2.0 * rate);
    double in = 0.0, out = 0.0;
    for (int i = 0; i < n; ++i) {
        const float x = static_cast<float>(std::sin(2.0 * std::numbers::pi * frequency * i / rate));
        const StereoSample y = runVoiceFilter(voice, {x, x}, type, damping);
        if (i >= n / 2) {
            in += double(x) * x;
            out += double(y.left) * y.left;
        }
    }
    return std::sqrt(out / in);
}

TEST(RenderFilter, CoefficientsFollowTheTrapezoidalForm)
{
    struct CoefCase {
        float cutoff;
        float resonance;
        double rate;
        float used; // the cutoff after the limits
    };
    const CoefCase cases[] = {
        {1000.0f, 0.0f, 48000.0, 1000.0f},
        {6200.0f, 0.7f, 96000.0, 6200.0f},
        {30000.0f, 0.3f, 48000.0, 21600.0f}, // held at 0.45 x rate
        {5.0f, 0.0f, 48000.0, 20.0f},
        {NAN, 0.0f, 48000.0, 20.0f},
    };
    for (const CoefCase& c : cases) {
        Voice voice;
        const float k = filterDamping(c.resonance);
        EXPECT_FLOAT_EQ(k, 1.0f / (0.55f + 11.45f * c.resonance * c.resonance));
        setVoiceFilter(voice, c.cutoff, k, c.rate);
        EXPECT_FLOAT_EQ(voice.cutoff, c.used) << c.cutoff;
        const double g = std::tan(std::numbers::pi * c.used / c.rate);
        const double a1 = 1.0 / (1.0 + g * (g + k));
        EXPECT_NEAR(voice.filterA1, a1, 1e-6 * a1) << c.cutoff;
        EXPECT_NEAR(voice.filterA2, g * a1, 1e-6 * g * a1) << c.cutoff;
        EXPECT_NEAR(voice.filterA3, g * g * a1, 1e-5 * g * g * a1) << c.cutoff;
    }
}

TEST(RenderFilter, LowPassAndHighPassResponses)
{
    const double rate = 96000.0;
    // Without resonance the filter is well damped: about unity far in the pass band, and
    // 12 dB per octave in the stop band (over 35 dB down 3.3 octaves away).
    EXPECT_NEAR(filterGain(filterLowPass, 1000.0, 100.0, rate), 1.0, 0.02);
    EXPECT_LT(filterGain(filterLowPass, 1000.0, 10000.0, rate), 0.018);
    EXPECT_NEAR(filterGain(filterHighPass, 1000.0, 10000.0, rate), 1.0, 0.02);
    EXPECT_LT(filterGain(filterHighPass, 1000.0, 100.0, rate), 0.018);
    // The band-pass peaks at the cutoff, where its gain is (k + 0.5) / k.
    const double k = filterDamping(0.0f);
    EXPECT_NEAR(filterGain(filterBandPass, 1000.0, 1000.0, rate), (k + 0.5) / k, 0.01);
}

TEST(RenderOutput, ToneBelowTwentyHertzActsAsTwentyHertz)
{
    EngineParams params = defaultEngineParams();
    params.tone = 20.0f;
    const Stereo at20 = renderChord(params);
    params.tone = 5.0f;
    const Stereo at5 = renderChord(params);
    params.tone = 2000.0f;
    const Stereo at2000 = renderChord(params);
    EXPECT_EQ(at5.left, at20.left);
    EXPECT_EQ(at5.right, at20.right);
    EXPECT_GT(rms(at2000.left), 10.0 * rms(at20.left)) << "the cutoff does matter";
}

TEST(RenderOutput, WidthZeroGivesTheMidOfBothChannels)
{
    EngineParams params = defaultEngineParams();
    params.detune = 30.0f; // the spread saws make the channels differ
    params.width = 1.0f;
    const Stereo wide = renderChord(params);
    params.width = 0.0f;
    const Stereo mono = renderChord(params);

    ASSERT_GT(rms(wide.left), 1e-3);
    double side = 0.0;
    for (size_t i = 0; i < wide.left.size(); ++i)
        side = std::max(side, std::fabs(double(wide.left[i]) - wide.right[i]));
    ASSERT_GT(side, 1e-3) << "a stereo signal to begin with";

    for (size_t i = 0; i < mono.left.size(); ++i) {
        EXPECT_EQ(mono.left[i], mono.right[i]) << i;
        EXPECT_NEAR(mono.left[i], 0.5f * (wide.left[i] + wide.right[i]), 1e-5f) << i;
    }
}

TEST(RenderTuning, PitchesFollowEqualTemperamentFromA440)
{
    EXPECT_DOUBLE_EQ(pitchToHz(69.0), 440.0);
    EXPECT_DOUBLE_EQ(pitchToHz(81.0), 880.0);
    EXPECT_NEAR(pitchToHz(60.0), 261.6255653, 1e-6);
    EXPECT_NEAR(pitchToHz(69.5), 440.0 * std::pow(2.0, 0.5 / 12.0), 1e-9);
}

} // namespace
