#include "fx/reverb.h"

#include "common/block_checks.h"
#include "fx/fx_input_checks.h"
#include "fx/line_lanes.h"
#include "common/math_constants.h"
#include "common/new_object.h"
#include "common/one_pole.h"
#include "common/sample_rate.h"
#include "common/subnormals_flushed.h"
#include "common/wide_build.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace zembrik::dsp {

namespace {
constexpr double kLongestPreDelaySeconds = 0.3;
constexpr float kDiffuserLengthsAt44100[kDiffusersPerSide] = {142.0f, 107.0f, 379.0f, 277.0f};
constexpr double kRightDiffuserStretch = 1.07; // decorrelates the two chains
constexpr double kNetworkLengthsMs[kReverbLineCount] = {53.1, 61.7, 71.3, 79.9,
                                                        89.3, 97.7, 107.9, 116.3};
constexpr float kDiffuserFeedback = 0.68f;
constexpr float kModulationSamples = 6.0f; // peak excursion of each line's read position
constexpr float kPreDelaySmoothing = 0.001f; // per sample
constexpr float kOutputGain = 0.35f;
// While the size or the decay time glides, the line gains take aim every this many samples at
// those of the glides' values and move there linearly: they follow the glides smoothly, with
// a few powers now and then instead of eight a sample.
constexpr uint32_t kGainAimInterval = 32;
// The size and the decay time follow their settings in glides whose two stages have this time
// constant each: slow enough that even the longest line's read point moves a small fraction
// of a sample per sample (at most about 0.03 after a 10 % move of the room, 0.15 in size, and
// 0.13 after a 50 % one) and that the lines' gains change smoothly, so that a tail ringing
// through a move bends instead of crackling. Within these distances (the decay's relative to
// its setting) a glide has arrived and takes its setting exactly.
constexpr double kGlideStageSeconds = 0.25;
constexpr double kSizeArrived = 1e-6;
constexpr double kDecayArrived = 1e-6;
constexpr std::size_t kStretch = 32; // most samples whose modulation and reads are done at once

// Reads a circular line `delay` samples (0 or more, less than its length minus 1) behind
// its slot `newest`, interpolating linearly toward the older neighbour.
float readBehind(const std::vector<float>& line, uint32_t newest, float delay)
{
    const auto size = static_cast<uint32_t>(line.size());
    const auto whole = static_cast<uint32_t>(delay);
    const float fraction = delay - static_cast<float>(whole);
    const uint32_t at = newest >= whole ? newest - whole : newest + size - whole;
    const uint32_t older = at == 0 ? size - 1 : at - 1;
    return line[at] + (line[older] - line[at]) * fraction;
}

// One allpass over a stretch of samples x, in place. Each slot is read (the sample written one
// buffer length ago) before it is written, so the samples go in runs of consecutive slots up
// to the buffer's end; within a run no sample waits on another.
__attribute__((always_inline)) inline void diffuseStretch(DiffuserAllpass& allpass, float* x, std::size_t count)
{
    float* buffer = allpass.buffer.data();
    const auto size = static_cast<uint32_t>(allpass.buffer.size());
    uint32_t index = allpass.index;
    for (std::size_t done = 0; done < count;) {
        const std::size_t run = std::min<std::size_t>(count - done, size - index);
        float* slots = buffer + index;
        float* samples = x + done;
        for (std::size_t j = 0; j < run; ++j) {
            const float d = slots[j];
            const float w = samples[j] + kDiffuserFeedback * d;
            slots[j] = w;
            samples[j] = d - kDiffuserFeedback * w;
        }
        done += run;
        index += static_cast<uint32_t>(run);
        index = index == size ? 0 : index;
    }
    allpass.index = index;
}

} // namespace

uint32_t preDelayLineLength(double rateHz)
{
    return static_cast<uint32_t>(std::max(2, static_cast<int>(kLongestPreDelaySeconds * rateHz) + 4));
}

uint32_t diffuserLength(int side, int stage, double rateHz)
{
    double length = kDiffuserLengthsAt44100[stage] * rateHz / 44100.0;
    if (side == 1)
        length *= kRightDiffuserStretch;
    return static_cast<uint32_t>(std::max(2, static_cast<int>(length)));
}

uint32_t networkBaseLength(int line, double rateHz)
{
    return static_cast<uint32_t>(kNetworkLengthsMs[line] * 0.001 * rateHz);
}

namespace {

// Each pass through a line loses 60 dB x (its length / the decay time).
float lineGain(float baseLength, double size, double decaySeconds, double rate)
{
    return static_cast<float>(std::pow(10.0, -3.0 * baseLength * static_cast<float>(size) / (decaySeconds * rate)));
}

} // namespace

void computeGains(Reverb& reverb) noexcept
{
    for (NetworkLine& line : reverb.lines) {
        line.gain = lineGain(line.baseLength, reverb.smoothedSize.value, reverb.smoothedDecay.value, reverb.sampleRate);
        line.gainStep = 0.0f;
    }
    reverb.gainAimIn = 0;
}

void setSampleRate(Reverb& reverb, double rateHz) noexcept
{
    if (!isUsableSampleRate(rateHz)) {
        reverb = Reverb{};
        return;
    }
    // assign() reallocates only when a buffer must grow, so an unchanged rate allocates nothing.
    reverb.sampleRate = rateHz;
    reverb.preDelayLine.assign(preDelayLineLength(rateHz), 0.0f);
    reverb.preDelayIndex = 0;
    for (int stage = 0; stage < kDiffusersPerSide; ++stage) {
        reverb.diffusersLeft[static_cast<size_t>(stage)].buffer.assign(diffuserLength(0, stage, rateHz), 0.0f);
        reverb.diffusersLeft[static_cast<size_t>(stage)].index = 0;
        reverb.diffusersRight[static_cast<size_t>(stage)].buffer.assign(diffuserLength(1, stage, rateHz), 0.0f);
        reverb.diffusersRight[static_cast<size_t>(stage)].index = 0;
    }
    for (int i = 0; i < kReverbLineCount; ++i) {
        NetworkLine& line = reverb.lines[static_cast<size_t>(i)];
        const uint32_t base = networkBaseLength(i, rateHz);
        line.buffer.assign(2 * base + 64, 0.0f); // room for size 2 plus the modulation
        line.writeIndex = 0;
        line.baseLength = static_cast<float>(base);
        line.dampingState = 0.0f;
        line.phase = static_cast<float>(i) / 8.0f;
        line.phaseIncrement = static_cast<float>((0.07 + 0.031 * i) / rateHz);
    }
    reverb.lowPassLeft = reverb.lowPassRight = 0.0f;
    reverb.highPassLeft = reverb.highPassRight = 0.0f;
    reverb.params = kDefaultReverbParams;
    reverb.smoothedPreDelay = static_cast<float>(std::round(kDefaultReverbParams.preDelay * rateHz) + 1.0);
    reverb.smoothedSize = {1.0, 1.0};
    reverb.smoothedDecay = {kDefaultReverbParams.decay, kDefaultReverbParams.decay};
    reverb.linesCleared = true;
    computeGains(reverb);
}

void setParams(Reverb& reverb, const ReverbParams& params) noexcept
{
    ReverbParams& held = reverb.params;
    takeIfFinite(held.size, params.size);
    takeIfFinite(held.decay, params.decay);
    takeIfFinite(held.preDelay, params.preDelay);
    takeIfFinite(held.lowCut, params.lowCut);
    takeIfFinite(held.highCut, params.highCut);
    takeIfFinite(held.damping, params.damping);
}

namespace {

bool standsAt(const Glide& glide, double setting)
{
    return glide.leading == setting && glide.value == setting;
}

// Lands a glide on its setting when it is within `within` of it; true when that moved it.
bool land(Glide& glide, double setting, double within, bool anyway)
{
    const bool near = std::fabs(setting - glide.leading) <= within && std::fabs(setting - glide.value) <= within;
    if (!(anyway || near) || standsAt(glide, setting))
        return false;
    glide = {setting, setting};
    return true;
}

__attribute__((always_inline)) inline void glideSample(Glide& glide, double setting, double coefficient)
{
    glide.leading += (setting - glide.leading) * coefficient;
    glide.value += (glide.leading - glide.value) * coefficient;
}

// Before anything rings there is no tail for a move to disturb, and the size and the decay
// time take their settings at once; once a glide has arrived its value stands exactly at its
// setting. The gains follow either.
void landGlides(Reverb& reverb, float targetSize, float targetDecay)
{
    const bool anyway = reverb.linesCleared;
    reverb.linesCleared = false;
    const bool sizeMoved = land(reverb.smoothedSize, targetSize, kSizeArrived, anyway);
    const bool decayMoved = land(reverb.smoothedDecay, targetDecay, kDecayArrived * targetDecay, anyway);
    if (sizeMoved || decayMoved)
        computeGains(reverb);
}

// What one call holds fixed for its samples.
struct BlockSettings {
    float targetSize;
    float targetDecay;
    double glide; // the fraction of the way to its target a glide's stage moves per sample
    bool gliding; // the size or the decay time glides
    float targetPreDelay;
    float damping;
    float lowPassCoefficient;
    float highPassCoefficient;
    bool useLowPass;
    bool useHighPass;
};

// The network's per-line state as eight lanes, taken from the lines for one call and put
// back after it.
struct NetworkLanes {
    float* buffers[kReverbLineCount];
    Int8 size;
    Int8 writeIndex;
    Float8 baseLength;
    Float8 gain;
    Float8 gainStep;
    Float8 dampingState;
    Float8 phase;
    Float8 phaseIncrement;
};

NetworkLanes takeLanes(Reverb& reverb)
{
    NetworkLanes lanes;
    for (size_t i = 0; i < kReverbLineCount; ++i) {
        NetworkLine& line = reverb.lines[i];
        lanes.buffers[i] = line.buffer.data();
        lanes.size[i] = static_cast<int32_t>(line.buffer.size());
        lanes.writeIndex[i] = static_cast<int32_t>(line.writeIndex);
        lanes.baseLength[i] = line.baseLength;
        lanes.gain[i] = line.gain;
        lanes.gainStep[i] = line.gainStep;
        lanes.dampingState[i] = line.dampingState;
        lanes.phase[i] = line.phase;
        lanes.phaseIncrement[i] = line.phaseIncrement;
    }
    return lanes;
}

void putBackLanes(Reverb& reverb, const NetworkLanes& lanes)
{
    for (size_t i = 0; i < kReverbLineCount; ++i) {
        NetworkLine& line = reverb.lines[i];
        line.writeIndex = static_cast<uint32_t>(lanes.writeIndex[i]);
        line.gain = lanes.gain[i];
        line.gainStep = lanes.gainStep[i];
        line.dampingState = lanes.dampingState[i];
        line.phase = lanes.phase[i];
    }
}

// The builds' reads of one slot of each line (a lane per line). The baseline reads line by
// line, the wide build gathers four lines at a time from their slots' addresses. Not
// forced inline: the wide one may not be forced into the shared templates below, which are
// compiled for the baseline before they reach a wide caller; each build's entry flattens
// them all in instead.
struct BaselineLines {};
struct WideLines {};

inline Float8 readLineSlots(BaselineLines, float* const (&buffers)[kReverbLineCount], Int8 slot)
{
    Float8 values;
    for (int i = 0; i < kReverbLineCount; ++i)
        values[i] = buffers[i][slot[i]];
    return values;
}

#if defined(__x86_64__) && defined(__GNUC__)
ZEMBRIK_WIDE_BUILD inline Float8 readLineSlots(WideLines, float* const (&buffers)[kReverbLineCount], Int8 slot)
{
    Int64x4 base[2];
    std::memcpy(base, buffers, sizeof base);
    using Int4x64 = int32_t __attribute__((vector_size(16)));
    const Int4x64 slotLow = __builtin_shufflevector(slot, slot, 0, 1, 2, 3);
    const Int4x64 slotHigh = __builtin_shufflevector(slot, slot, 4, 5, 6, 7);
    const Int64x4 address[2] = {base[0] + __builtin_convertvector(slotLow, Int64x4) * 4,
                                base[1] + __builtin_convertvector(slotHigh, Int64x4) * 4};
    const __m128 low = _mm256_i64gather_ps(static_cast<const float*>(nullptr), reinterpret_cast<__m256i>(address[0]), 1);
    const __m128 high = _mm256_i64gather_ps(static_cast<const float*>(nullptr), reinterpret_cast<__m256i>(address[1]), 1);
    return reinterpret_cast<Float8>(_mm256_set_m128(high, low));
}

// The AVX-512 build gathers all eight lines at once.
struct WidestLines {};

ZEMBRIK_WIDEST_BUILD inline Float8 readLineSlots(WidestLines, float* const (&buffers)[kReverbLineCount], Int8 slot)
{
    Int64x8 base;
    std::memcpy(&base, buffers, sizeof base);
    const Int64x8 address = base + __builtin_convertvector(slot, Int64x8) * 4;
    return reinterpret_cast<Float8>(
        _mm512_i64gather_ps(reinterpret_cast<__m512i>(address), static_cast<const float*>(nullptr), 1));
}
#else
inline Float8 readLineSlots(WideLines, float* const (&buffers)[kReverbLineCount], Int8 slot)
{
    return readLineSlots(BaselineLines{}, buffers, slot);
}

using WidestLines = WideLines;
#endif

// The glides of one call, held apart from the reverb while its samples are rendered.
struct Glides {
    Glide size;
    Glide decay;
    uint32_t gainAimIn;
};

// The glides over `count` samples: the size and the decay time move on, the gains toward
// theirs, and each sample's line lengths (at the glided size) and gains are kept for the
// network's reads. Apart from the reads, so that these few powers and the glides' own chains
// hold up none of their work.
__attribute__((always_inline)) inline void glideStretch(Glides& glides, const BlockSettings& block,
                                                        NetworkLanes& lanes, std::size_t count, double rate,
                                                        Float8* lengths, Float8* gains)
{
    for (std::size_t k = 0; k < count; ++k) {
        glideSample(glides.size, block.targetSize, block.glide);
        glideSample(glides.decay, block.targetDecay, block.glide);
        if (glides.gainAimIn == 0) {
            for (size_t i = 0; i < kReverbLineCount; ++i) {
                const float aim = lineGain(lanes.baseLength[i], glides.size.value, glides.decay.value, rate);
                lanes.gainStep[i] = (aim - lanes.gain[i]) / static_cast<float>(kGainAimInterval);
            }
            glides.gainAimIn = kGainAimInterval;
        }
        --glides.gainAimIn;
        lanes.gain += lanes.gainStep;
        lengths[k] = lanes.baseLength * static_cast<float>(glides.size.value);
        gains[k] = lanes.gain;
    }
}

// How many samples the network may read ahead of its writes: a read lies at least this far
// behind the newest sample, so the reads of that many samples never reach the slots their
// own writes fill. At least 1 (sample by sample), at most kStretch.
std::size_t readAheadLength(const Reverb& reverb, const BlockSettings& block)
{
    // The glide stays above the lowest of its stages and its setting.
    const auto size = static_cast<float>(
        std::min({reverb.smoothedSize.value, reverb.smoothedSize.leading, static_cast<double>(block.targetSize)}));
    float shortest = reverb.lines[0].baseLength;
    for (const NetworkLine& line : reverb.lines)
        shortest = std::min(shortest, line.baseLength);
    // The modulation takes up to 6 samples off; 2 more cover the interpolation's older
    // neighbour and rounding.
    const float distance = shortest * size - kModulationSamples - 2.0f;
    if (!(distance >= 1.0f))
        return 1;
    return std::min(kStretch, static_cast<std::size_t>(distance));
}

// The input filters and the mono pre-delay over `count` samples, giving each chain of
// diffusers its input. The filters' and the pre-delay's state stay in registers meanwhile.
__attribute__((always_inline)) inline void enterStretch(Reverb& reverb, const BlockSettings& block,
                                                        const float* inLeft, const float* inRight,
                                                        float* diffusedLeft, float* diffusedRight, std::size_t count)
{
    const std::vector<float>& preDelayLine = reverb.preDelayLine;
    float* preDelaySlots = reverb.preDelayLine.data();
    const auto preDelayLength = static_cast<uint32_t>(preDelayLine.size());
    uint32_t preDelayIndex = reverb.preDelayIndex;
    float preDelay = reverb.smoothedPreDelay;
    float lowPassLeft = reverb.lowPassLeft, lowPassRight = reverb.lowPassRight;
    float highPassLeft = reverb.highPassLeft, highPassRight = reverb.highPassRight;
    for (std::size_t k = 0; k < count; ++k) {
        float l = inLeft[k];
        float r = inRight[k];

        // Near the target the step can fall below half a float step of a long pre-delay
        // and stop moving; it has then arrived, so the pre-delay at rest is whole samples.
        const float smoothed = preDelay + (block.targetPreDelay - preDelay) * kPreDelaySmoothing;
        const bool arrived = smoothed == preDelay || std::fabs(block.targetPreDelay - smoothed) < 0.01f;
        preDelay = arrived ? block.targetPreDelay : smoothed;

        if (block.useLowPass) {
            lowPassLeft += (l - lowPassLeft) * block.lowPassCoefficient;
            lowPassRight += (r - lowPassRight) * block.lowPassCoefficient;
            l = lowPassLeft;
            r = lowPassRight;
        }
        if (block.useHighPass) {
            highPassLeft += (l - highPassLeft) * block.highPassCoefficient;
            highPassRight += (r - highPassRight) * block.highPassCoefficient;
            l -= highPassLeft;
            r -= highPassRight;
        }

        // Mono pre-delay; at rest exactly round(preDelay x rate) samples, 0 reads the
        // sample just written.
        const uint32_t newest = preDelayIndex;
        preDelaySlots[newest] = (l + r) * 0.5f;
        preDelayIndex = newest + 1 == preDelayLength ? 0 : newest + 1;
        const float pre = readBehind(preDelayLine, newest, preDelay - 1.0f);

        diffusedLeft[k] = (0.5f * l + pre) * 0.5f;
        diffusedRight[k] = (pre + 0.5f * r) * 0.5f;
    }
    reverb.preDelayIndex = preDelayIndex;
    reverb.smoothedPreDelay = preDelay;
    reverb.lowPassLeft = lowPassLeft;
    reverb.lowPassRight = lowPassRight;
    reverb.highPassLeft = highPassLeft;
    reverb.highPassRight = highPassRight;
}

// The network's writes and the outputs of one sample, from the lines' outputs o and the
// diffused inputs. Householder feedback: each line gets its own output minus a quarter of the
// sum, plus the diffused input of its side.
__attribute__((always_inline)) inline void feedNetworkSample(NetworkLanes& lanes, Float8 o, float diffusedLeft,
                                                             float diffusedRight, float& outLeft, float& outRight)
{
    float sum = 0.0f;
    for (int i = 0; i < kReverbLineCount; ++i)
        sum += o[i];
    const float s = 0.25f * sum;
    const Float8 diffused{diffusedLeft, diffusedRight, diffusedLeft, diffusedRight,
                          diffusedLeft, diffusedRight, diffusedLeft, diffusedRight};
    const Float8 feed = o - s + diffused;
    for (int i = 0; i < kReverbLineCount; ++i)
        lanes.buffers[i][lanes.writeIndex[i]] = feed[i];
    lanes.writeIndex = lanes.writeIndex + 1 == lanes.size ? 0 : lanes.writeIndex + 1;

    outLeft = kOutputGain * ((o[1] + o[5]) * 0.5f + o[0] - o[2] + o[4] - o[6]);
    outRight = kOutputGain * ((o[2] + o[6]) * 0.5f + o[1] - o[3] + o[5] - o[7]);
}

// feedNetworkSample for eight samples at once: the outputs turned so that each vector holds
// one line over the eight samples, so that every step above works on the samples side by
// side, and each line's eight writes are consecutive slots.
__attribute__((always_inline)) inline void feedNetworkOctet(NetworkLanes& lanes, const Float8* outputs,
                                                            const float* diffusedLeft, const float* diffusedRight,
                                                            float* outLeft, float* outRight)
{
    // An 8 x 8 transpose: pairs of samples interleaved, then pairs of pairs, then halves.
    Float8 pairs[8], quads[8], o[8];
    for (int m = 0; m < 8; m += 2) {
        pairs[m] = __builtin_shufflevector(outputs[m], outputs[m + 1], 0, 8, 1, 9, 4, 12, 5, 13);
        pairs[m + 1] = __builtin_shufflevector(outputs[m], outputs[m + 1], 2, 10, 3, 11, 6, 14, 7, 15);
    }
    for (int m = 0; m < 8; m += 4)
        for (int h = 0; h < 2; ++h) {
            quads[m + 2 * h] = __builtin_shufflevector(pairs[m + h], pairs[m + h + 2], 0, 1, 8, 9, 4, 5, 12, 13);
            quads[m + 2 * h + 1] = __builtin_shufflevector(pairs[m + h], pairs[m + h + 2], 2, 3, 10, 11, 6, 7, 14, 15);
        }
    for (int i = 0; i < 4; ++i) {
        o[i] = __builtin_shufflevector(quads[i], quads[i + 4], 0, 1, 2, 3, 8, 9, 10, 11);
        o[i + 4] = __builtin_shufflevector(quads[i], quads[i + 4], 4, 5, 6, 7, 12, 13, 14, 15);
    }

    Float8 sum{};
    for (int i = 0; i < kReverbLineCount; ++i)
        sum += o[i];
    const Float8 s = 0.25f * sum;
    const auto left = loadLanes<Float8>(diffusedLeft);
    const auto right = loadLanes<Float8>(diffusedRight);
    for (int i = 0; i < kReverbLineCount; ++i) {
        const Float8 feed = o[i] - s + (i % 2 == 0 ? left : right);
        float* line = lanes.buffers[i];
        const int32_t at = lanes.writeIndex[i];
        if (at + 8 <= lanes.size[i]) {
            storeLanes(line + at, feed);
        } else {
            for (int m = 0; m < 8; ++m)
                line[(at + m) % lanes.size[i]] = feed[m];
        }
    }
    lanes.writeIndex += 8;
    lanes.writeIndex = lanes.writeIndex >= lanes.size ? lanes.writeIndex - lanes.size : lanes.writeIndex;

    storeLanes(outLeft, kOutputGain * ((o[1] + o[5]) * 0.5f + o[0] - o[2] + o[4] - o[6]));
    storeLanes(outRight, kOutputGain * ((o[2] + o[6]) * 0.5f + o[1] - o[3] + o[5] - o[7]));
}

// The samples of one call; built twice (baseline and wide), both doing the same operations.
// They go in stretches: first the network's reads for the whole stretch (the lines' outputs
// o), then the inputs and the diffusers stage by stage over the stretch, then sample by
// sample the network's writes. A sample's work in the last part waits on no earlier
// sample's, so the processor overlaps samples.
template <typename Lines, typename Sines>
__attribute__((always_inline)) inline void renderSamples(Reverb& reverb, const BlockSettings& block,
                                                         const float* inLeft, const float* inRight,
                                                         float* outLeft, float* outRight, std::size_t n)
{
    NetworkLanes lanes = takeLanes(reverb);
    Glides glides{reverb.smoothedSize, reverb.smoothedDecay, reverb.gainAimIn};
    const std::size_t stretchLength = readAheadLength(reverb, block);
    // The lines' modulation (6 samples x the sine of each phase), then their outputs.
    Float8 modulation[kStretch];
    Float8 outputs[kStretch];
    // While the size or the decay time glides: the lines' lengths and gains at each sample.
    Float8 glidedLengths[kStretch];
    Float8 glidedGains[kStretch];

    for (std::size_t start = 0; start < n;) {
        const std::size_t count = std::min(stretchLength, n - start);

        Float8 phase = lanes.phase + lanes.phaseIncrement;
        phase = phase >= 1.0f ? phase - 1.0f : phase;
        const Sines sines(kTwoPiFloat * phase);
        for (std::size_t k = 0; k < count; ++k) {
            if (k > 0) {
                phase += lanes.phaseIncrement;
                phase = phase >= 1.0f ? phase - 1.0f : phase;
            }
            modulation[k] = kModulationSamples * sines.sine(kTwoPiFloat * phase);
        }
        lanes.phase = phase;
        if (block.gliding)
            glideStretch(glides, block, lanes, count, reverb.sampleRate, glidedLengths, glidedGains);
        const Float8 steadyLength = lanes.baseLength * static_cast<float>(glides.size.value);

        // All eight lines at once: each reads at its modulated length behind its newest
        // sample (readBehind, lane by lane), then damps and scales the read. The newest
        // sample is the one this stretch's sample before k will have written.
        for (std::size_t k = 0; k < count; ++k) {
            Int8 writeIndex = lanes.writeIndex + static_cast<int32_t>(k);
            writeIndex = writeIndex >= lanes.size ? writeIndex - lanes.size : writeIndex;
            const Float8 position = (block.gliding ? glidedLengths[k] : steadyLength) + modulation[k];
            const Int8 whole = __builtin_convertvector(position, Int8);
            const Float8 fraction = position - __builtin_convertvector(whole, Float8);
            const Int8 newestInLine = writeIndex == 0 ? lanes.size - 1 : writeIndex - 1;
            const Int8 at = newestInLine >= whole ? newestInLine - whole : newestInLine + lanes.size - whole;
            const Int8 older = at == 0 ? lanes.size - 1 : at - 1;
            const Float8 atValue = readLineSlots(Lines{}, lanes.buffers, at);
            const Float8 olderValue = readLineSlots(Lines{}, lanes.buffers, older);
            const Float8 value = atValue + (olderValue - atValue) * fraction;
            lanes.dampingState += (value - lanes.dampingState) * block.damping;
            outputs[k] = lanes.dampingState * (block.gliding ? glidedGains[k] : lanes.gain);
        }

        // The input filters and the pre-delay, sample by sample, give the diffusers' inputs;
        // then each diffuser takes the whole stretch in turn.
        float diffusedLeft[kStretch], diffusedRight[kStretch];
        enterStretch(reverb, block, inLeft + start, inRight + start, diffusedLeft, diffusedRight, count);
        for (size_t stage = 0; stage < kDiffusersPerSide; ++stage) {
            diffuseStretch(reverb.diffusersLeft[stage], diffusedLeft, count);
            diffuseStretch(reverb.diffusersRight[stage], diffusedRight, count);
        }

        std::size_t k = 0;
        for (; k + 8 <= count; k += 8)
            feedNetworkOctet(lanes, outputs + k, diffusedLeft + k, diffusedRight + k, outLeft + start + k,
                             outRight + start + k);
        for (; k < count; ++k)
            feedNetworkSample(lanes, outputs[k], diffusedLeft[k], diffusedRight[k], outLeft[start + k],
                              outRight[start + k]);
        start += count;
    }
    putBackLanes(reverb, lanes);
    reverb.smoothedSize = glides.size;
    reverb.smoothedDecay = glides.decay;
    reverb.gainAimIn = glides.gainAimIn;
}

[[gnu::flatten]] void renderBaseline(Reverb& reverb, const BlockSettings& block, const float* inLeft,
                                     const float* inRight, float* outLeft, float* outRight, std::size_t n)
{
    renderSamples<BaselineLines, StretchSines>(reverb, block, inLeft, inRight, outLeft, outRight, n);
}

[[gnu::flatten]] ZEMBRIK_WIDE_BUILD void renderWide(Reverb& reverb, const BlockSettings& block,
                                                    const float* inLeft, const float* inRight, float* outLeft,
                                                    float* outRight, std::size_t n)
{
    renderSamples<WideLines, StretchSines>(reverb, block, inLeft, inRight, outLeft, outRight, n);
}

// The wide build with the modulation's sines of all eight lines in one vector of doubles.
[[gnu::flatten]] ZEMBRIK_WIDEST_BUILD void renderWidest(Reverb& reverb, const BlockSettings& block,
                                                        const float* inLeft, const float* inRight, float* outLeft,
                                                        float* outRight, std::size_t n)
{
    renderSamples<WidestLines, StretchSinesInOne>(reverb, block, inLeft, inRight, outLeft, outRight, n);
}

} // namespace

void process(Reverb& reverb, const float* inLeft, const float* inRight, float* outLeft,
             float* outRight, std::size_t n) noexcept
{
    if (reverb.preDelayLine.empty()) {
        std::fill(outLeft, outLeft + n, 0.0f);
        std::fill(outRight, outRight + n, 0.0f);
        return;
    }
    const ReverbParams& params = reverb.params;
    const double rate = reverb.sampleRate;
    const float rateF = static_cast<float>(rate);

    BlockSettings block;
    block.targetSize = std::clamp(params.size, 0.4f, 2.0f);
    block.targetDecay = std::clamp(params.decay, 0.1f, 30.0f);
    landGlides(reverb, block.targetSize, block.targetDecay);
    block.glide = onePoleCoefficient(kGlideStageSeconds, rate);
    block.gliding = !standsAt(reverb.smoothedSize, block.targetSize) || !standsAt(reverb.smoothedDecay, block.targetDecay);
    block.targetPreDelay = static_cast<float>(
        std::round(std::clamp(params.preDelay, 0.0f, 0.3f) * rate) + 1.0);
    block.damping = 0.9f - 0.8f * std::clamp(params.damping, 0.0f, 1.0f);
    // A corner at or below 0 Hz would give a coefficient outside 0..1 and an unstable filter.
    const float lowPassCorner = std::max(0.0f, std::min(0.45f * rateF, params.highCut));
    block.lowPassCoefficient = onePoleCoefficientAtHz(lowPassCorner, rateF);
    block.highPassCoefficient = onePoleCoefficientAtHz(params.lowCut, rateF);
    block.useLowPass = params.highCut < 19900.0f;
    block.useHighPass = params.lowCut > 20.5f;

    if (useWideBuild() && useWidestBuild())
        renderWidest(reverb, block, inLeft, inRight, outLeft, outRight, n);
    else if (useWideBuild())
        renderWide(reverb, block, inLeft, inRight, outLeft, outRight, n);
    else
        renderBaseline(reverb, block, inLeft, inRight, outLeft, outRight, n);
}

} // namespace zembrik::dsp

extern "C" {

Reverb* reverb_new(void) { return zembrik::dsp::newObject<Reverb>(); }

void reverb_free(Reverb* reverb) { delete reverb; }

void reverb_set_sample_rate(Reverb* reverb, double rate)
{
    if (reverb != nullptr)
        zembrik::dsp::setSampleRate(*reverb, rate);
}

void reverb_set_params(Reverb* reverb, const ReverbParams* params)
{
    if (reverb != nullptr && params != nullptr)
        zembrik::dsp::setParams(*reverb, *params);
}

void reverb_process(Reverb* reverb, const float* in_left, const float* in_right,
                    float* out_left, float* out_right, size_t n)
{
    using zembrik::dsp::buffersOverlap;
    if (reverb == nullptr || n == 0 || in_left == nullptr || in_right == nullptr
        || out_left == nullptr || out_right == nullptr)
        return;
    // The inputs may be one buffer; an output may share no byte with anything else.
    if (buffersOverlap(out_left, out_right, n) || buffersOverlap(out_left, in_left, n)
        || buffersOverlap(out_left, in_right, n) || buffersOverlap(out_right, in_left, n)
        || buffersOverlap(out_right, in_right, n))
        return;
    const zembrik::dsp::SubnormalsFlushed flushed;
    zembrik::dsp::process(*reverb, in_left, in_right, out_left, out_right, n);
}

} // extern "C"
