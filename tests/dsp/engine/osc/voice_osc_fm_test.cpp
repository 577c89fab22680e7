#include "dsp/engine/osc/oscillator_tables.h"
#include "engine/osc/fm_stack.h"
#include "engine/math/oscillator_math.h"
#include "support/spectrum_probe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <numbers>
#include <vector>

using namespace zembrik::dsp;
using zembrik::test::sineTable;
using zembrik::test::amplitudeAt;
using zembrik::test::amplitudeSpectrum;

namespace {

// FM settings with constant indices (no envelope movement) and nothing else playing.
FmStackSettings steady(int copies)
{
    FmStackSettings fm;
    fm.copies = copies;
    fm.rate = 48000.0;
    return fm;
}

struct Rendered {
    std::vector<float> left, right;
};

Rendered render(VoiceOscillatorState& state, const FmStackSettings& fm, const VoiceOscillatorInputs& in, size_t samples)
{
    Rendered out;
    for (size_t i = 0; i < samples; ++i) {
        const StereoSample s = renderFmStack(state, sineTable(), fm, in);
        out.left.push_back(s.left);
        out.right.push_back(s.right);
    }
    return out;
}

VoiceOscillatorInputs at(double frequencyHz)
{
    VoiceOscillatorInputs in;
    in.frequencyHz = frequencyHz;
    return in;
}

double keyScale(double frequencyHz)
{
    return std::clamp(std::pow(440.0 / frequencyHz, 0.35), 0.25, 1.3);
}

// Adds the sidebands -reach..reach of a carrier at carrierHz phase-modulated with the given
// index (radians) every spacingHz; negative frequencies fold onto positive ones.
void addSidebands(std::map<int, double>& components, int carrierHz, int spacingHz, double index, double gain,
                  int reach)
{
    for (int n = -reach; n <= reach; ++n)
        components[std::abs(carrierHz + n * spacingHz)] += gain * std::fabs(std::cyl_bessel_j(std::abs(n), index));
}

// Checks that spectrum (10 Hz bins) holds exactly the expected components, in hertz.
void expectComponents(const std::vector<double>& spectrum, const std::map<int, double>& expected)
{
    std::vector<double> rest = spectrum;
    for (const auto& [hz, amplitude] : expected) {
        EXPECT_NEAR(spectrum[static_cast<size_t>(hz / 10)], amplitude, 2e-4) << hz << " Hz";
        rest[static_cast<size_t>(hz / 10)] = 0.0;
    }
    EXPECT_LT(*std::max_element(rest.begin(), rest.end()), 5e-4);
}

} // namespace

// A carrier at 1 kHz, its modulator at 0.3 x that: sidebands every 300 Hz, with the
// Bessel amplitudes of the key-scaled index (radians).
TEST(FmStack, FirstPairSidebandsSitAtTheRatio)
{
    FmStackSettings fm = steady(1);
    fm.ratio = 0.3f;
    fm.indexStart = fm.indexEnd = 1.0f;
    fm.detuneCents = 40.0f; // a single copy ignores the spread
    VoiceOscillatorState state;
    const Rendered out = render(state, fm, at(1000.0), 4800);

    const double index = keyScale(1000.0);
    const double gain = 1.3 * 0.707;
    std::map<int, double> expected;
    addSidebands(expected, 1000, 300, index, gain, 4);
    expectComponents(amplitudeSpectrum(out.left), expected);
    EXPECT_EQ(out.left, out.right);
    EXPECT_NEAR(state.fmIndexShown[0], index / (2.0 * std::numbers::pi), 1e-6);
}

// The second pair adds its own carrier (in phase with the first) and sidebands every
// 0.45 x f; the carrier's harmonics sit at 2 f and 3 f.
TEST(FmStack, SecondPairAndHarmonicsSitAtTheirRatios)
{
    FmStackSettings fm = steady(1);
    fm.ratio2 = 0.45f;
    fm.index2 = 1.5f;
    fm.level2 = 0.5f;
    fm.harmonic2 = 0.3f;
    fm.harmonic3 = 0.2f;
    VoiceOscillatorState state;
    state.fmEnv[1] = 1.0f; // decay2Mul 1: the second envelope holds
    const Rendered out = render(state, fm, at(1000.0), 4800);

    const double index = 1.5 * keyScale(1000.0);
    const double gain = 1.3 * 0.707;
    std::map<int, double> expected = {{1000, gain}, {2000, gain * 0.3}, {3000, gain * 0.2}};
    addSidebands(expected, 1000, 450, index, gain * 0.5, 4);
    expectComponents(amplitudeSpectrum(out.left), expected);
}

// Copies sit at -, 0 and + 0.35 x detune x bloom cents (plus walks 0, 3 and 6) and pan
// left, centre and right; a lone copy plays in the centre.
TEST(FmStack, CopiesSpreadAndPan)
{
    const double rate = 48000.0;
    const struct { int copies; float bloom; float walk0; std::vector<double> cents; } cases[] = {
        {3, 1.0f, 0.0f, {-35.0, 0.0, 35.0}},
        {3, 2.0f, 0.0f, {-70.0, 0.0, 70.0}},
        {3, 1.0f, 10.0f, {-25.0, 0.0, 35.0}},
        {2, 1.0f, 0.0f, {-35.0, 0.0}},
        {1, 3.0f, 0.0f, {0.0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.copies << " copies, bloom " << c.bloom);
        FmStackSettings fm = steady(c.copies);
        fm.detuneCents = 100.0f;
        VoiceOscillatorState state;
        state.walk[0] = c.walk0;
        VoiceOscillatorInputs in = at(1000.0);
        in.bloom = c.bloom;
        const Rendered out = render(state, fm, in, 48000); // 1 Hz resolution

        const double gain = 1.3 / std::sqrt(double(c.copies));
        for (int k = 0; k < c.copies; ++k) {
            const int pan = c.copies == 1 ? 1 : k;
            const double hz = 1000.0 * centFactor(c.cents[static_cast<size_t>(k)]);
            EXPECT_NEAR(amplitudeAt(out.left, hz, rate), gain * kFmLeft[pan], 2e-3) << k;
            EXPECT_NEAR(amplitudeAt(out.right, hz, rate), gain * kFmRight[pan], 2e-3) << k;
        }
    }
}

// The first index falls from its start to its end value with the first envelope, the
// second toward 0 with its own; both scale with the key and the velocity gain.
TEST(FmStack, IndicesFollowEnvelopesKeyAndVelocity)
{
    EngineParams params{};
    params.fmIndexStart = 4.0f;
    params.fmIndexEnd = 1.0f;
    params.fmDecay = 0.01f;
    params.fm2Index = 2.0f;
    params.fm2Decay = 0.02f;
    params.fmStack = 7; // clamped to 3
    const FmStackSettings fm = fmStackSettings(params, 48000.0);
    EXPECT_EQ(fm.copies, 3);

    const struct { double f; float velocityGain; double key; double velocity; } cases[] = {
        {440.0, 1.0f, 1.0, 1.0},
        {1000.0, 1.1f, std::pow(0.44, 0.35), 1.1},
        {20.0, 2.0f, 1.3, 1.25},
        {100000.0, 0.1f, 0.25, 0.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.f);
        VoiceOscillatorState state;
        state.fmEnv[0] = state.fmEnv[1] = 1.0f; // a note start
        VoiceOscillatorInputs in = at(c.f);
        in.velocityGain = c.velocityGain;
        render(state, fm, in, 480); // 10 ms
        const double first = std::exp(-1.0), second = std::exp(-0.5);
        EXPECT_NEAR(state.fmEnv[0], first, 1e-4);
        EXPECT_NEAR(state.fmEnv[1], second, 1e-4);
        const double scale = c.key * c.velocity / (2.0 * std::numbers::pi);
        EXPECT_NEAR(state.fmIndexShown[0], (1.0 + 3.0 * first) * scale, 1e-4);
        EXPECT_NEAR(state.fmIndexShown[1], 2.0 * second * scale, 1e-4);
    }

    // Decay times below 3 ms and 2 ms act as those.
    params.fmDecay = 0.0f;
    params.fm2Decay = -1.0f;
    const FmStackSettings fast = fmStackSettings(params, 48000.0);
    EXPECT_FLOAT_EQ(fast.decayMul, float(std::exp(-1.0 / (48000.0 * 0.003))));
    EXPECT_FLOAT_EQ(fast.decay2Mul, float(std::exp(-1.0 / (48000.0 * 0.002))));
}

TEST(FmStack, SubReadsTheSineTableOneOctaveDown)
{
    FmStackSettings fm = steady(1);
    VoiceOscillatorState plain, withSub;
    VoiceOscillatorInputs in = at(1000.0);
    const Rendered a = render(plain, fm, in, 4800);
    in.sub = 0.5f;
    const Rendered b = render(withSub, fm, in, 4800);
    std::vector<float> sub(a.left.size());
    for (size_t i = 0; i < sub.size(); ++i) {
        sub[i] = b.left[i] - a.left[i];
        ASSERT_NEAR(b.right[i] - a.right[i], sub[i], 1e-6f);
    }
    expectComponents(amplitudeSpectrum(sub), {{500, 0.45}});
}
