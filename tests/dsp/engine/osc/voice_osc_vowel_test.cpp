#include "support/spectrum_probe.h"
#include "engine/osc/vowel_filter.h"

#include "zembrik_dsp.h"
#include "zembrik_dsp_defaults.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

using namespace zembrik::dsp;

namespace {

// |H| of the filter at frequencyHz, from the DTFT of its impulse response (long enough
// for the narrowest band to ring out).
struct Response {
    std::vector<float> impulse;

    double at(double frequencyHz, double rate) const
    {
        const std::complex<double> step = std::polar(1.0, -2.0 * std::numbers::pi * frequencyHz / rate);
        std::complex<double> rotor = 1.0, sum = 0.0;
        for (float v : impulse) {
            sum += static_cast<double>(v) * rotor;
            rotor *= step;
        }
        return std::abs(sum);
    }
};

Response respond(const VowelFilter& filter, size_t samples, std::vector<float>* rightOut = nullptr)
{
    float state[12] = {};
    Response response;
    for (size_t i = 0; i < samples; ++i) {
        const StereoSample out = applyVowelFilter(filter, state, {i == 0 ? 1.0f : 0.0f, 0.0f});
        response.impulse.push_back(out.left);
        if (rightOut)
            rightOut->push_back(out.right);
    }
    return response;
}

} // namespace

// Each formant shows as a resonance peak at its frequency, its height set by the formant
// gain over the 0.1 of dry signal, x 2.6. Positions between vowels move every formant
// part of the way.
TEST(VowelFilter, FormantsOfEachVowel)
{
    const double rate = 48000.0;
    const struct { float position; double hz[3]; double gain[3]; } cases[] = {
        {0.0f, {800, 1150, 2800}, {1.0, 0.5, 0.25}},
        {0.5f, {450, 800, 2830}, {1.0, 0.35, 0.12}},
        {1.0f, {325, 700, 2530}, {1.0, 0.25, 0.08}},
        {0.25f, {625, 975, 2815}, {1.0, 0.425, 0.185}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.position);
        std::vector<float> right;
        const Response response = respond(vowelFilterAt(c.position, rate), 12000, &right);
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            // The peak within +-15 % of the formant.
            double peakHz = 0.0, peak = 0.0;
            for (double hz = 0.85 * c.hz[i]; hz <= 1.15 * c.hz[i]; hz += c.hz[i] / 400.0) {
                const double m = response.at(hz, rate);
                if (m > peak) {
                    peak = m;
                    peakHz = hz;
                }
            }
            EXPECT_NEAR(peakHz / c.hz[i], 1.0, 0.02);
            EXPECT_NEAR(peak / (2.6 * (0.1 + c.gain[i])), 1.0, 0.15);
        }
        // Far from every formant only the dry share remains.
        EXPECT_NEAR(response.at(12000.0, rate), 2.6 * 0.1, 0.05);
        // The right channel has its own states: nothing leaks across.
        for (float v : right)
            ASSERT_EQ(v, 0.0f);
    }
}

TEST(VowelFilter, FormantsStayBelowNyquistAtLowRates)
{
    // At 6 kHz the 2.8 kHz formant lies above 0.45 x rate and is held there.
    const VowelFilter low = vowelFilterAt(0.0f, 6000.0);
    const double g = std::tan(std::numbers::pi * 0.45);
    EXPECT_FLOAT_EQ(low.a1[2], float(1.0 / (1.0 + g * (g + 1.0 / 11.0))));
    float state[12] = {};
    for (int i = 0; i < 2000; ++i) {
        const StereoSample out = applyVowelFilter(low, state, {i % 7 == 0 ? 1.0f : -0.1f, 0.3f});
        ASSERT_TRUE(std::isfinite(out.left) && std::isfinite(out.right));
    }
}

// The vowel wobbles by +-0.06 at 0.11 Hz around the setting, within 0..1.
TEST(VowelFilter, SweepWobblesTheVowelPosition)
{
    const double rate = 44100.0;
    const size_t quarter = static_cast<size_t>(rate / 0.11 / 4.0); // samples in a quarter sweep
    const struct { float vowel; size_t samples; float position; } cases[] = {
        {0.5f, quarter, 0.56f},
        {0.5f, 3 * quarter, 0.44f},
        {0.98f, quarter, 1.0f},
        {0.02f, 3 * quarter, 0.0f},
        {std::numeric_limits<float>::quiet_NaN(), quarter, 0.0f},
        {0.3f, 0, 0.3f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.vowel);
        double phase = 0.0;
        EXPECT_NEAR(advanceVowelSweep(phase, c.vowel, c.samples, rate), c.position, 1e-4);
    }

    // The phase wraps and carries over from call to call.
    double phase = 0.0;
    for (int call = 0; call < 5 * 4; ++call)
        advanceVowelSweep(phase, 0.5f, quarter, rate);
    EXPECT_GE(phase, 0.0);
    EXPECT_LT(phase, 1.0);
    EXPECT_NEAR(std::fmod(phase + 0.5, 1.0), 0.5, 1e-3); // five whole sweeps
}

namespace {

// One held note of the vowel mode through the engine (44.1 kHz rendered at twice the rate,
// no drift), in host calls of `block` samples: `points` samples from 0.3 s on.
std::vector<float> vowelNote(float vowel, size_t block, size_t points)
{
    Engine* engine = engine_new();
    engine_prepare(engine, 44100.0, static_cast<int>(block), 0);
    EngineParams params = defaultEngineParams();
    params.voiceMode = 2;
    params.sawCount = 1;
    params.detune = 0.0f;
    params.wash = 0.0f;
    params.sub = 0.0f;
    params.noise = 0.0f;
    params.vowel = vowel;
    engine_note_on(engine, 57, 0.8f);
    const size_t skip = static_cast<size_t>(0.3 * 44100.0);
    std::vector<float> left, right;
    std::vector<float> blockLeft(block), blockRight(block);
    while (left.size() < skip + points) {
        std::fill(blockLeft.begin(), blockLeft.end(), 0.0f);
        std::fill(blockRight.begin(), blockRight.end(), 0.0f);
        engine_process(engine, blockLeft.data(), blockRight.data(), block, &params, 0.0f, nullptr, 0, nullptr);
        left.insert(left.end(), blockLeft.begin(), blockLeft.end());
    }
    engine_free(engine);
    return {left.begin() + static_cast<std::ptrdiff_t>(skip), left.begin() + static_cast<std::ptrdiff_t>(skip + points)};
}

} // namespace

// The vowel filter's coefficients follow the sweep on a grid of its own, whatever the host's
// block: long host blocks put no sidebands beside the partials. Everything off the partials of
// the 220 Hz note stays 90 dB below the loudest one, at the settings of both choir sounds.
TEST(VowelFilter, LongHostBlocksPutNoSidebandsBesideThePartials)
{
    constexpr size_t points = 65536;
    const double binHz = 44100.0 / points;
    const double f0 = 440.0 * std::exp2((57 - 69) / 12.0);
    for (const float vowel : {0.0f, 0.8f}) {
        for (const size_t block : {size_t{512}, size_t{1024}}) {
            const std::vector<double> spectrum = zembrik::test::deepSpectrum(vowelNote(vowel, block, points), points);
            const auto lines = zembrik::test::partialsAndRest(spectrum, binHz, f0, 20.0, 20000.0);
            EXPECT_LT(20.0 * std::log10(lines.rest / lines.partial), -90.0)
                << "vowel " << vowel << ", blocks of " << block;
        }
    }
}

// With steady settings the sound is the same sample for sample whatever the host's blocks.
TEST(VowelFilter, TheSoundDoesNotDependOnTheHostsBlocks)
{
    const std::vector<float> reference = vowelNote(0.3f, 64, 8192);
    for (const size_t block : {size_t{37}, size_t{512}, size_t{1024}})
        EXPECT_EQ(vowelNote(0.3f, block, 8192), reference) << block;
}
