#include "saw_stack.h"

#include "oscillator_math.h"
#include "sub_osc.h"

#include <algorithm>
#include <cmath>

namespace zembrik::dsp {

namespace {

// Positions of each stack size, by (count - 1) / 2: always symmetric around the centre saw.
constexpr int kMaskSizes[5] = {1, 3, 5, 7, 9};
constexpr int kMasks[5][kSawStackSize] = {
    {4},
    {0, 4, 8},
    {0, 2, 4, 6, 8},
    {0, 1, 3, 4, 5, 7, 8},
    {0, 1, 2, 3, 4, 5, 6, 7, 8},
};

constexpr float kNoiseGate = 0.001f;
constexpr float kPulseGate = 0.001f;

// The two neighbouring band levels a sample reads between.
struct SawLevels {
    const float* lower;
    const float* upper;
    float blend;   // weight of the upper level
    bool blending; // the upper level counts at all (blend >= 1e-4)
};

// One sample of every saw of the stack at its phase. The four-point read is linear in the
// table samples, so the level blend and the pulse (the saw minus pulse x itself half a
// cycle on) are applied to the four neighbours and the result interpolated once per saw.
// Each step runs over all saws before the next, so the processor overlaps the saws
// instead of waiting on each one's chain of dependent steps.
void readSaws(const SawLevels& levels, const double* phases, int count, float pulse, bool pulseOn, float* values)
{
    constexpr int mask = kSawCycleLength - 1;
    constexpr int halfCycle = kSawCycleLength / 2;
    int index[kSawStackSize];
    float fraction[kSawStackSize];
    for (int k = 0; k < count; ++k) {
        const double position = phases[k] * kSawCycleLength;
        index[k] = static_cast<int>(position);
        fraction[k] = static_cast<float>(position - index[k]);
    }

    auto sample = [&levels](int i) {
        const float low = levels.lower[i];
        return levels.blending ? low + levels.blend * (levels.upper[i] - low) : low;
    };
    float y[4][kSawStackSize];
    for (int k = 0; k < count; ++k)
        for (int n = 0; n < 4; ++n) {
            const int i = (index[k] - 1 + n) & mask;
            y[n][k] = pulseOn ? sample(i) - pulse * sample((i + halfCycle) & mask) : sample(i);
        }
    for (int k = 0; k < count; ++k)
        values[k] = catmullRom(y[0][k], y[1][k], y[2][k], y[3][k], fraction[k]);
}

// A white-noise sample in [-1, 1) from one draw.
float noiseSample(Rng& rng)
{
    return static_cast<float>(2.0 * (next(rng) - 1.0) / 2147483648.0 - 1.0);
}

} // namespace

double harmonicCeilingHz(double internalRate, uint32_t oversampling)
{
    if (oversampling >= 2)
        return internalRate / 2.0 / 2.0; // half the host rate
    return std::max(internalRate - 20000.0, internalRate / 2.0);
}

SawStackSettings sawStackSettings(int32_t sawCount, double rate, uint32_t oversampling)
{
    const int row = (std::clamp(sawCount, int32_t{1}, int32_t{9}) - 1) / 2;
    SawStackSettings settings;
    settings.count = kMaskSizes[row];
    std::copy(std::begin(kMasks[row]), std::end(kMasks[row]), settings.positions);
    settings.gain = std::sqrt(9.0f / settings.count) * (settings.count == 1 ? 0.75f : 1.0f);
    settings.rate = rate;
    settings.harmonicCeilingHz = harmonicCeilingHz(rate, oversampling);
    return settings;
}

float sawBandLevel(double frequencyHz, double harmonicCeilingHz, float detuneCents)
{
    // The widest saw sits up to 3.2 x the detune above the voice (a full detune bloom).
    const double widest = frequencyHz * (1.0 + std::fabs(detuneCents) * 0.0006 * 3.2);
    const double harmonics = std::max(harmonicCeilingHz / std::max(widest, 1.0), 1.0);
    return static_cast<float>(4.0 * std::log2(1024.0 / harmonics));
}

StereoSample renderSawStack(VoiceOscillatorState& state, const SawTables& tables, const SineTable& sine,
                            const SawStackSettings& settings, const VoiceOscillatorInputs& in, Rng& rng)
{
    // One level above the band level: a quarter octave of margin under the ceiling.
    float level = sawBandLevel(in.frequencyHz, settings.harmonicCeilingHz, in.detuneCents) + 1.0f;
    level = level > 0.0f ? std::min(level, float(kSawLevels - 1)) : 0.0f; // NaN reads level 0
    const int lowerLevel = static_cast<int>(level);
    const float blend = level - lowerLevel;
    const SawLevels levels = {sawTable(tables, lowerLevel), sawTable(tables, std::min(lowerLevel + 1, kSawLevels - 1)),
                              blend, blend >= 1e-4f};

    const float pulse = in.pulse;
    const bool pulseOn = pulse > kPulseGate;
    const float pulseLevel = 1.0f / (1.0f + 0.55f * pulse); // keeps the blend's level near the saw's
    const float spreadCents = in.bloom * in.detuneCents + in.extraSpreadCents;
    const double cyclesPerSample = in.frequencyHz / settings.rate;

    const int count = settings.count;
    double phases[kSawStackSize];
    for (int k = 0; k < count; ++k) {
        const int j = settings.positions[k];
        const float cents = spreadCents * kSawOffset[j] + state.walk[j];
        phases[k] = state.sawPhase[j] = wrapPhase(state.sawPhase[j] + centFactor(cents) * cyclesPerSample);
    }
    float values[kSawStackSize];
    readSaws(levels, phases, count, pulse, pulseOn, values);

    StereoSample out;
    for (int k = 0; k < count; ++k) {
        const int j = settings.positions[k];
        const float s = pulseOn ? values[k] * pulseLevel : values[k];
        const float weighted = s * settings.gain * kSawGain[j];
        out.left += weighted * kSawLeft[j];
        out.right += weighted * kSawRight[j];
    }

    const float sub = renderSub(state.subPhase, sine, in.frequencyHz, settings.rate, in.sub);
    out.left += sub;
    out.right += sub;

    if (in.noise > kNoiseGate) {
        const float scale = 0.45f * in.noise;
        out.left += scale * noiseSample(rng);
        out.right += scale * noiseSample(rng);
    }
    return out;
}

void advanceSawWalks(VoiceOscillatorState& state, Rng& rng, float lowCents, float highCents)
{
    for (int k = 0; k < kSawStackSize; ++k) {
        if (std::fabs(state.walk[k] - state.walkTarget[k]) < 0.05f)
            state.walkTarget[k] = lowCents + (highCents - lowCents) * fraction31(rng);
        state.walk[k] += 0.02f * (state.walkTarget[k] - state.walk[k]);
    }
}

} // namespace zembrik::dsp
