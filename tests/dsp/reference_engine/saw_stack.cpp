#include "saw_stack.h"

#include "clamps.h"
#include "oscillator_math.h"
#include "sub_osc.h"

#include <algorithm>
#include <cmath>
#include <cstring>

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

Float4 load4(const float* p)
{
    Float4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Rows a, b, c, d of a 4 x 4 block become its columns.
void transpose(Float4& a, Float4& b, Float4& c, Float4& d)
{
    const Float4 ab0 = __builtin_shufflevector(a, b, 0, 4, 1, 5);
    const Float4 ab1 = __builtin_shufflevector(a, b, 2, 6, 3, 7);
    const Float4 cd0 = __builtin_shufflevector(c, d, 0, 4, 1, 5);
    const Float4 cd1 = __builtin_shufflevector(c, d, 2, 6, 3, 7);
    a = __builtin_shufflevector(ab0, cd0, 0, 1, 4, 5);
    b = __builtin_shufflevector(ab0, cd0, 2, 3, 6, 7);
    c = __builtin_shufflevector(ab1, cd1, 0, 1, 4, 5);
    d = __builtin_shufflevector(ab1, cd1, 2, 3, 6, 7);
}

// Where each lane reads its table: the sample at or before its phase and the fraction of
// the way to the next one.
struct SawPositions {
    int index[kSawLanes];
    float fraction[kSawLanes];
};

// Moves every saw's phase on by one sample, two saws at a time, and gives where each lane
// now reads. The lanes past the last saw, up to the end of its group of four, read sample 0
// or repeat the last saw; the mix leaves them out.
SawPositions advanceSawPhases(VoiceOscillatorState& state, const SawStackSettings& settings, float spreadCents,
                              double cyclesPerSample)
{
    SawPositions at;
    const int count = settings.count;
    const int lastGroup = (count - 1) / 4 * 4;
    for (int m = 0; m < 4; ++m) {
        at.index[lastGroup + m] = 0;
        at.fraction[lastGroup + m] = 0.0f;
    }
    for (int k = 0; k < count; k += 2) {
        const int a = settings.positions[k];
        const int b = settings.positions[std::min(k + 1, count - 1)]; // an odd count: the last saw twice
        const Double2 cents = {spreadCents * kSawOffset[a] + state.walk[a], spreadCents * kSawOffset[b] + state.walk[b]};
        const Double2 moved = Double2{state.sawPhase[a], state.sawPhase[b]} + centFactor(cents) * cyclesPerSample;
        const Double2 phase = wrapPhase(moved);
        state.sawPhase[a] = phase[0];
        state.sawPhase[b] = phase[1];
        const Double2 position = phase * double(kSawCycleLength);
        for (int m = 0; m < 2; ++m) {
            const int whole = static_cast<int>(position[m]); // phase >= 0: truncation is floor
            at.index[k + m] = whole & (kSawCycleLength - 1);
            at.fraction[k + m] = static_cast<float>(position[m] - whole);
        }
    }
    return at;
}

// The two neighbouring band levels a sample reads between, as wrapped copies (sawReadCycle).
struct SawLevels {
    const float* lower;
    const float* upper;
    float blend;   // weight of the upper level
    bool blending; // the upper level counts at all (blend >= 1e-4)
};

// One sample of every saw of the stack, by lane. The four-point read is linear in the table
// samples, so the level blend and the pulse (the saw minus pulse x itself half a cycle on)
// are applied to the four neighbours and the result interpolated once per saw. The four
// neighbours of a sample are one load from a wrapped copy, so the blend and the pulse work
// on all four at once; four saws' neighbours then turn into the four rows the
// interpolation takes, and it runs for the four saws at once. The blend and the pulse are
// template choices so that the loop carries no branch.
template <bool Blending, bool PulseOn>
void readSaws(const SawLevels& levels, const SawPositions& at, int count, float pulse, float* values)
{
    constexpr int mask = kSawCycleLength - 1;
    constexpr int halfCycle = kSawCycleLength / 2;
    const auto neighbours = [&levels](int n) { // samples n - 1 .. n + 2
        const Float4 low = load4(levels.lower + n);
        if constexpr (Blending)
            return low + levels.blend * (load4(levels.upper + n) - low);
        else
            return low;
    };
    for (int first = 0; first < count; first += 4) {
        Float4 y[4];
        for (int m = 0; m < 4; ++m) {
            const int n = at.index[first + m];
            if constexpr (PulseOn)
                y[m] = neighbours(n) - pulse * neighbours((n + halfCycle) & mask);
            else
                y[m] = neighbours(n);
        }
        transpose(y[0], y[1], y[2], y[3]);
        const float* t = at.fraction + first;
        const Float4 v = catmullRom(y[0], y[1], y[2], y[3], Float4{t[0], t[1], t[2], t[3]});
        std::memcpy(values + first, &v, sizeof v);
    }
}

void readSaws(const SawLevels& levels, const SawPositions& at, int count, float pulse, bool pulseOn, float* values)
{
    if (levels.blending)
        pulseOn ? readSaws<true, true>(levels, at, count, pulse, values)
                : readSaws<true, false>(levels, at, count, pulse, values);
    else
        pulseOn ? readSaws<false, true>(levels, at, count, pulse, values)
                : readSaws<false, false>(levels, at, count, pulse, values);
}

// A white-noise sample in [-1, 1) from one draw.
float noiseSample(Rng& rng)
{
    return static_cast<float>(2.0 * (next(rng) - 1.0) / 2147483648.0 - 1.0);
}

} // namespace

SawStackSettings sawStackSettings(int32_t sawCount, double rate, uint32_t oversampling)
{
    const int row = (std::clamp(sawCount, int32_t{1}, int32_t{9}) - 1) / 2;
    SawStackSettings settings;
    settings.count = kMaskSizes[row];
    std::copy(std::begin(kMasks[row]), std::end(kMasks[row]), settings.positions);
    for (int k = 0; k < settings.count; ++k) {
        const int j = settings.positions[k];
        settings.laneGain[k] = kSawGain[j];
        settings.laneLeft[k] = kSawLeft[j];
        settings.laneRight[k] = kSawRight[j];
    }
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
    // Worked out for every voice and sample; the float logarithm is exact enough for a
    // level that only needs float precision, and costs far less than the double one.
    return 4.0f * std::log2(static_cast<float>(1024.0 / harmonics));
}

StereoSample renderSawStack(VoiceOscillatorState& state, const SawTables& tables, const SineTable& sine,
                            const SawStackSettings& settings, const VoiceOscillatorInputs& in, Rng& rng)
{
    // One level above the band level: a quarter octave of margin under the ceiling.
    float level = sawBandLevel(in.frequencyHz, settings.harmonicCeilingHz, in.detuneCents) + 1.0f;
    level = clampOrLow(level, 0.0f, float(kSawLevels - 1)); // NaN reads level 0
    const int lowerLevel = static_cast<int>(level);
    const float blend = level - lowerLevel;
    const SawLevels levels = {sawReadCycle(tables, lowerLevel),
                              sawReadCycle(tables, std::min(lowerLevel + 1, kSawLevels - 1)), blend, blend >= 1e-4f};

    const float pulse = in.pulse;
    const bool pulseOn = pulse > kPulseGate;
    const float pulseLevel = 1.0f / (1.0f + 0.55f * pulse); // keeps the blend's level near the saw's
    const float spreadCents = in.bloom * in.detuneCents + in.extraSpreadCents;

    const int count = settings.count;
    const SawPositions at = advanceSawPhases(state, settings, spreadCents, in.frequencyHz / settings.rate);
    alignas(16) float values[kSawLanes];
    readSaws(levels, at, count, pulse, pulseOn, values);

    // Summed saw by saw in position order, the lanes past the last saw left out.
    StereoSample out;
    for (int first = 0; first < count; first += 4) {
        const Float4 s = pulseOn ? load4(values + first) * pulseLevel : load4(values + first);
        const Float4 weighted = s * settings.gain * load4(settings.laneGain + first);
        const Float4 left = weighted * load4(settings.laneLeft + first);
        const Float4 right = weighted * load4(settings.laneRight + first);
        const int lanes = std::min(4, count - first);
        for (int m = 0; m < lanes; ++m) {
            out.left += left[m];
            out.right += right[m];
        }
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
