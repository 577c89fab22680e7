#include "fx/chorus.h"

#include "common/block_checks.h"
#include "fx/fx_input_checks.h"
#include "fx/line_lanes.h"
#include "fx/line_read.h"
#include "common/math_constants.h"
#include "common/new_object.h"
#include "common/sample_rate.h"
#include "common/subnormals_flushed.h"
#include "common/switch_fade.h"
#include "common/wide_build.h"

#include <algorithm>
#include <cmath>
#include <limits>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace zembrik::dsp {

namespace {
constexpr float kBypassLevel = 0.0005f;
constexpr float kAmountSmoothing = 0.002f; // per sample
constexpr float kDryLoss = 0.45f;          // dry gain at full amount is 0.55
constexpr float kTapGain = 0.42f;
// The depth's glide, samples per sample: its whole range (0.8 ms to 7 ms) in half a second.
constexpr float kDepthGlide = 0.0124f;

// Brings a read position into 0..length. The modulation keeps it within one line length
// of the write index, so one addition is the normal case; the remainder only matters for
// absurd depths, where repeated additions would never end.
float wrapPosition(float position, float length)
{
    if (position < 0.0f) {
        position += length;
        if (position < 0.0f)
            position = std::fmod(position, length) + length;
    } else if (position >= length) {
        position = std::fmod(position, length);
    }
    return position;
}

// Reads one tap at its position (before wrapping) in samples from slot 0.
float tap(const std::vector<float>& line, float lineLength, float position)
{
    return readInterpolated(line, wrapPosition(position, lineLength));
}

// The modulation's sine and cosine, turned by a fixed angle per sample. Rotating keeps
// them within a few double roundings of sin and cos of the phase, far below a float's
// step, and they are set afresh from the phase every kReseedInterval samples so the
// rounding cannot build up.
struct Phasor {
    double sine = 0.0;
    double cosine = 1.0;
};

constexpr std::size_t kReseedInterval = 64;
constexpr double kHalfRootThree = 0.86602540378443864676; // sin(pi / 3)

Phasor phasorAt(double phase)
{
    return {std::sin(kTwoPi * phase), std::cos(kTwoPi * phase)};
}

Phasor rotate(const Phasor& p, const Phasor& step)
{
    return {p.sine * step.cosine + p.cosine * step.sine, p.cosine * step.cosine - p.sine * step.sine};
}
} // namespace

uint32_t chorusLineLength(double rateHz)
{
    return static_cast<uint32_t>(static_cast<int>(0.06 * rateHz) + 4);
}

void setSampleRate(Chorus& chorus, double rateHz) noexcept
{
    if (!isUsableSampleRate(rateHz)) {
        chorus = Chorus{};
        return;
    }
    const uint32_t length = chorusLineLength(rateHz);
    chorus.sampleRate = rateHz;
    chorus.lineLeft.assign(length, 0.0f); // no reallocation when the length is unchanged
    chorus.lineRight.assign(length, 0.0f);
    chorus.lfoPhase = 0.0;
    chorus.writeIndex = 0;
    chorus.smoothedAmount = 0.0f;
    chorus.inputOpen = switchFadeSamples(rateHz);
    chorus.linesStale = false;
    chorus.depthSamples = std::numeric_limits<float>::quiet_NaN();
}

namespace {

// What one call holds fixed for its samples.
struct BlockSettings {
    float amount;
    float depthSamples;
    double increment;
    Float8 bases; // per tap lane: B, 1.35 B, 1.7 B, B, 1.35 B, 1.7 B (lanes 6 and 7 unused)
    uint32_t fadeLength; // samples of the input's fade
};

// The two builds' reads of the six tap lanes at one slot each: even lanes from the left line,
// odd lanes from the right one, lanes 6 and 7 zero. The baseline reads slot by slot, the wide
// build with two masked gathers. Not forced inline: the wide one may not be forced into the
// shared templates below, which are compiled for the baseline before they reach a wide caller;
// each build's entry flattens them all in instead.
struct BaselineTaps {};
struct WideTaps {};

inline Float8 readSlots(BaselineTaps, const float* lineLeft, const float* lineRight, Int8 slot)
{
    Float8 values{};
    for (int i = 0; i < 6; ++i)
        values[i] = (i % 2 == 0 ? lineLeft : lineRight)[slot[i]];
    return values;
}

#if defined(__x86_64__) && defined(__GNUC__)
ZEMBRIK_WIDE_BUILD inline Float8 readSlots(WideTaps, const float* lineLeft, const float* lineRight, Int8 slot)
{
    const Int8 leftLanes{-1, 0, -1, 0, -1, 0, 0, 0};
    const Int8 rightLanes{0, -1, 0, -1, 0, -1, 0, 0};
    const __m256 left = _mm256_mask_i32gather_ps(_mm256_setzero_ps(), lineLeft, reinterpret_cast<__m256i>(slot),
                                                 reinterpret_cast<__m256>(leftLanes), 4);
    return reinterpret_cast<Float8>(_mm256_mask_i32gather_ps(left, lineRight, reinterpret_cast<__m256i>(slot),
                                                             reinterpret_cast<__m256>(rightLanes), 4));
}
#else
inline Float8 readSlots(WideTaps, const float* lineLeft, const float* lineRight, Int8 slot)
{
    return readSlots(BaselineTaps{}, lineLeft, lineRight, slot);
}
#endif

// Six taps, all in the usual case (each read within a line length behind the write index),
// as lanes: even lanes read the left line, odd lanes the right one. The result is what
// tap() gives lane by lane; `usual` is false (and nothing read) when a lane is out of range.
template <typename Taps>
__attribute__((always_inline)) inline Float8 readTapLanes(const float* lineLeft, const float* lineRight,
                                                          uint32_t length, Float8 position, bool& usual)
{
    const auto lineLength = static_cast<float>(length);
    position = position < 0.0f ? position + lineLength : position;
    // A position that rounds up to exactly the length reads slot 0 with fraction 0, as
    // after wrapPosition's remainder.
    const Int8 inRange = (position >= 0.0f) & (position <= lineLength);
    usual = true;
    for (int i = 0; i < 6; ++i)
        usual = usual && inRange[i] != 0;
    Float8 taps{};
    if (!usual)
        return taps;
    const auto size = static_cast<int32_t>(length);
    Int8 i0 = __builtin_convertvector(position, Int8);
    const Float8 fraction = position - __builtin_convertvector(i0, Float8);
    i0 = i0 >= size ? i0 - size : i0;
    const Int8 i1 = i0 + 1 == size ? 0 : i0 + 1;
    const Float8 y0 = readSlots(Taps{}, lineLeft, lineRight, i0);
    const Float8 y1 = readSlots(Taps{}, lineLeft, lineRight, i1);
    return y0 + (y1 - y0) * fraction;
}

// The samples of one call; built twice (baseline and wide), both doing the same operations.
// Changing: the input's fade into the lines or the depth's glide moves on in these samples;
// otherwise the input is open and the depth at its setting.
template <bool Changing, typename Taps>
__attribute__((always_inline)) inline void renderSamples(Chorus& chorus, const BlockSettings& block,
                                                         float* left, float* right, std::size_t n)
{
    const auto length = static_cast<uint32_t>(chorus.lineLeft.size());
    const auto lineLength = static_cast<float>(length);
    float* lineLeft = chorus.lineLeft.data();
    float* lineRight = chorus.lineRight.data();
    float depthSamples = Changing ? chorus.depthSamples : block.depthSamples;
    uint32_t w = chorus.writeIndex;
    double phase = chorus.lfoPhase;
    float a = chorus.smoothedAmount;
    uint32_t inputOpen = chorus.inputOpen;

    const Phasor step{chorus.turnSine, chorus.turnCosine};
    Phasor lfo;

    for (std::size_t j = 0; j < n; ++j) {
        const float xL = left[j];
        const float xR = right[j];
        a += (block.amount - a) * kAmountSmoothing;
        if constexpr (Changing) {
            const float input = stepFade(inputOpen, block.fadeLength, true);
            lineLeft[w] = xL * input;
            lineRight[w] = xR * input;
            depthSamples = depthSamples < block.depthSamples ? std::min(depthSamples + kDepthGlide, block.depthSamples)
                                                             : std::max(depthSamples - kDepthGlide, block.depthSamples);
        } else {
            lineLeft[w] = xL; // write first: the shortest tap is still 2 ms behind
            lineRight[w] = xR;
        }

        if (j % kReseedInterval == 0)
            lfo = phasorAt(phase);
        // The six taps sit at phase + 0, 1/3, 2/3 (left) and a sixth later (right); each sine
        // follows from the phase's sine and cosine by the angle-sum rule.
        const double s = lfo.sine;
        const double halfS = 0.5 * s;
        const double rootC = kHalfRootThree * lfo.cosine;
        const Float8 sines{static_cast<float>(s),              // left 1: phase + 0
                           static_cast<float>(rootC - halfS),  // left 2: + 1/3
                           static_cast<float>(-halfS - rootC), // left 3: + 2/3
                           static_cast<float>(halfS + rootC),  // right 1: + 1/6
                           static_cast<float>(-s),             // right 2: + 1/2
                           static_cast<float>(halfS - rootC),  // right 3: + 5/6
                           0.0f, 0.0f};
        // Left 1, left 3 and right 2 read the left line: the even lanes.
        const Float8 position = static_cast<float>(w) - (sines * depthSamples + block.bases);
        bool usual = false;
        const Float8 taps = readTapLanes<Taps>(lineLeft, lineRight, length, position, usual);
        float wetLeft, wetRight;
        if (usual) {
            wetLeft = taps[0] + taps[1] + taps[2];
            wetRight = taps[3] + taps[4] + taps[5];
        } else {
            wetLeft = tap(chorus.lineLeft, lineLength, position[0]) + tap(chorus.lineRight, lineLength, position[1])
                    + tap(chorus.lineLeft, lineLength, position[2]);
            wetRight = tap(chorus.lineRight, lineLength, position[3]) + tap(chorus.lineLeft, lineLength, position[4])
                     + tap(chorus.lineRight, lineLength, position[5]);
        }

        left[j] = (1.0f - kDryLoss * a) * xL + kTapGain * a * wetLeft;
        right[j] = (1.0f - kDryLoss * a) * xR + kTapGain * a * wetRight;

        w = w + 1 == length ? 0 : w + 1;
        phase += block.increment;
        if (phase >= 1.0)
            phase -= 1.0;
        // Rates above the sample rate or below zero would carry the phase ever further from
        // 0..1 until the sine lost all precision.
        if (phase >= 1.0 || phase < 0.0)
            phase -= std::floor(phase);
        lfo = rotate(lfo, step);
    }

    chorus.writeIndex = w;
    chorus.lfoPhase = phase;
    chorus.smoothedAmount = a;
    chorus.inputOpen = inputOpen;
    chorus.depthSamples = depthSamples;
}

// The samples in which the input still fades in or the depth still glides, then the rest.
template <typename Taps>
__attribute__((always_inline)) inline void renderCall(Chorus& chorus, const BlockSettings& block, float* left,
                                                      float* right, std::size_t n)
{
    const float glide = std::fabs(block.depthSamples - chorus.depthSamples) / kDepthGlide;
    const double changingSamples =
        std::max(static_cast<double>(block.fadeLength - std::min(chorus.inputOpen, block.fadeLength)),
                 glide > 0.0f ? std::ceil(static_cast<double>(glide)) + 1.0 : 0.0);
    const auto changing = static_cast<std::size_t>(std::min(static_cast<double>(n), changingSamples));
    if (changing > 0)
        renderSamples<true, Taps>(chorus, block, left, right, changing);
    if (changing < n)
        renderSamples<false, Taps>(chorus, block, left + changing, right + changing, n - changing);
}

[[gnu::flatten]] void renderBaseline(Chorus& chorus, const BlockSettings& block, float* left, float* right,
                                     std::size_t n)
{
    renderCall<BaselineTaps>(chorus, block, left, right, n);
}

[[gnu::flatten]] ZEMBRIK_WIDE_BUILD void renderWide(Chorus& chorus, const BlockSettings& block, float* left,
                                                    float* right, std::size_t n)
{
    renderCall<WideTaps>(chorus, block, left, right, n);
}

} // namespace

void process(Chorus& chorus, float* left, float* right, std::size_t n,
             const ChorusControls& arguments) noexcept
{
    ChorusControls& controls = chorus.controls;
    takeIfFinite(controls.amount, arguments.amount);
    takeIfFinite(controls.depth, arguments.depth);
    takeIfFinite(controls.rateHz, arguments.rateHz);

    if (controls.amount < kBypassLevel && chorus.smoothedAmount < kBypassLevel) {
        chorus.smoothedAmount = 0.0f; // lines, phase and index stay as they are
        chorus.linesStale = true;
        return;
    }
    if (chorus.lineLeft.size() < 2)
        return;
    if (chorus.linesStale) {
        std::fill(chorus.lineLeft.begin(), chorus.lineLeft.end(), 0.0f);
        std::fill(chorus.lineRight.begin(), chorus.lineRight.end(), 0.0f);
        chorus.inputOpen = 0;
        chorus.linesStale = false;
    }

    const float rate = static_cast<float>(chorus.sampleRate);
    const float base = static_cast<float>(0.009 * rate); // 9 ms
    const float base2 = static_cast<float>(1.35 * base);
    const float base3 = static_cast<float>(1.7 * base);
    BlockSettings block;
    block.amount = controls.amount;
    block.depthSamples = static_cast<float>(rate * (0.0062 * controls.depth + 0.0008)); // 0.8 .. 7 ms
    block.increment = controls.rateHz / chorus.sampleRate;
    block.bases = Float8{base, base2, base3, base, base2, base3, base, base};
    block.fadeLength = switchFadeSamples(chorus.sampleRate);
    if (std::isnan(chorus.depthSamples)) // the first call takes its depth at once
        chorus.depthSamples = block.depthSamples;

    if (block.increment != chorus.turnIncrement) {
        const Phasor turn = phasorAt(block.increment);
        chorus.turnIncrement = block.increment;
        chorus.turnSine = turn.sine;
        chorus.turnCosine = turn.cosine;
    }

    if (useWideBuild())
        renderWide(chorus, block, left, right, n);
    else
        renderBaseline(chorus, block, left, right, n);
}

} // namespace zembrik::dsp

extern "C" {

Chorus* chorus_new(void) { return zembrik::dsp::newObject<Chorus>(); }

void chorus_free(Chorus* chorus) { delete chorus; }

void chorus_set_sample_rate(Chorus* chorus, double rate)
{
    if (chorus != nullptr)
        zembrik::dsp::setSampleRate(*chorus, rate);
}

void chorus_process(Chorus* chorus, float* left, float* right, size_t n, float amount,
                    float depth, float rate_hz)
{
    if (chorus == nullptr || zembrik::dsp::stereoBlockRejected(left, right, n))
        return;
    const zembrik::dsp::SubnormalsFlushed flushed;
    zembrik::dsp::process(*chorus, left, right, n, {amount, depth, rate_hz});
}

} // extern "C"
