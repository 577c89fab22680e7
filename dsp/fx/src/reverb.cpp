/*
 * Stereo reverb built from a feedback delay network of eight lines, fed through a mono pre-delay
 * and two chains of four allpass diffusers; it writes only the wet signal. setSampleRate sizes
 * every buffer and resets the parameters to kDefaultReverbParams, so setParams must follow it, and
 * until a usable rate has sized the buffers, process writes silence. computeGains turns decay and
 * the current smoothed size into each line's loop gain, and both setParams and a size ramp in
 * process call it. Per sample, process filters the input, pre-delays and diffuses it, then reads
 * and damps the modulated lines. It mixes them back through a Householder matrix and sums signed
 * line outputs into each side.
 */
#include "reverb.h"

#include "block_checks.h"
#include "fx_input_checks.h"
#include "math_constants.h"
#include "new_object.h"
#include "one_pole.h"
#include "sample_rate.h"

#include <algorithm>
#include <cmath>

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
constexpr uint32_t kGainUpdateInterval = 32; // samples between gain updates during a size ramp

// Reads a circular line `delay` samples (0 or more, less than its length minus 1) behind
// its slot `newest`, interpolating linearly toward the older neighbour.
float readBehind(const std::vector<float>& line, uint32_t newest, float delay)
{
    const auto size = static_cast<uint32_t>(line.size());
    const auto whole = static_cast<uint32_t>(delay);
    const float fraction = delay - static_cast<float>(whole);
    // Example: with size 10, newest 2 and delay 3.25, whole is 3, at is 2 + 10 - 3 = 9 and older
    // is 8, giving line[9] + (line[8] - line[9]) x 0.25.
    const uint32_t at = newest >= whole ? newest - whole : newest + size - whole;
    const uint32_t older = at == 0 ? size - 1 : at - 1;
    return line[at] + (line[older] - line[at]) * fraction;
}

float diffuse(DiffuserAllpass& allpass, float x)
{
    const float d = allpass.buffer[allpass.index]; // written one buffer length ago
    // A Schroeder allpass with the same 0.68 forward and back, so it smears phase without changing
    // magnitude; its delay is the buffer length.
    const float w = x + kDiffuserFeedback * d;
    allpass.buffer[allpass.index] = w;
    allpass.index = allpass.index + 1 == allpass.buffer.size() ? 0 : allpass.index + 1;
    return d - kDiffuserFeedback * w;
}

} // namespace

uint32_t preDelayLineLength(double rateHz)
{
    // 0.3 s plus a margin of 4 slots, so the longest read stays below length - 1: at 48 kHz the
    // line has 14404 slots and the read is 14400 behind.
    return static_cast<uint32_t>(std::max(2, static_cast<int>(kLongestPreDelaySeconds * rateHz) + 4));
}

uint32_t diffuserLength(int side, int stage, double rateHz)
{
    // At 48 kHz stage 0 gives 142 x 48000 / 44100 ≈ 154.6, so 154 on the left and 165 on the right
    // after the 1.07 stretch; never under 2.
    double length = kDiffuserLengthsAt44100[stage] * rateHz / 44100.0;
    if (side == 1)
        length *= kRightDiffuserStretch;
    return static_cast<uint32_t>(std::max(2, static_cast<int>(length)));
}

uint32_t networkBaseLength(int line, double rateHz)
{
    return static_cast<uint32_t>(kNetworkLengthsMs[line] * 0.001 * rateHz);
}

void computeGains(Reverb& reverb) noexcept
{
    // Each pass through line i loses 60 dB x (its length / the decay time).
    const double decaySamples = std::clamp(reverb.params.decay, 0.1f, 30.0f) * reverb.sampleRate;
    for (NetworkLine& line : reverb.lines)
        line.gain = static_cast<float>(
            std::pow(10.0, -3.0 * line.baseLength * reverb.smoothedSize / decaySamples));
}

void setSampleRate(Reverb& reverb, double rateHz) noexcept
{
    // An unusable rate returns the reverb to its default state rather than sizing buffers from it.
    if (!isUsableSampleRate(rateHz)) {
        reverb = Reverb{};
        return;
    }
    // assign() reallocates only when a buffer must grow, so an unchanged rate allocates nothing.
    reverb.sampleRate = rateHz;
    reverb.preDelayLine.assign(preDelayLineLength(rateHz), 0.0f);
    reverb.preDelayIndex = 0;
    for (int stage = 0; stage < kDiffusersPerSide; ++stage) {
        reverb.diffusersLeft[stage].buffer.assign(diffuserLength(0, stage, rateHz), 0.0f);
        reverb.diffusersLeft[stage].index = 0;
        reverb.diffusersRight[stage].buffer.assign(diffuserLength(1, stage, rateHz), 0.0f);
        reverb.diffusersRight[stage].index = 0;
    }
    for (int i = 0; i < kReverbLineCount; ++i) {
        NetworkLine& line = reverb.lines[i];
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
    // Parameters go back to the defaults here, so any setParams call made before this one is lost.
    reverb.params = kDefaultReverbParams;
    // Starts at the default target, in the same round(seconds x rate) + 1 form process uses, so
    // the first block does not glide.
    reverb.smoothedPreDelay = static_cast<float>(std::round(kDefaultReverbParams.preDelay * rateHz) + 1.0);
    reverb.smoothedSize = 1.0f;
    computeGains(reverb);
}

void setParams(Reverb& reverb, const ReverbParams& params) noexcept
{
    const float previousDecay = reverb.params.decay;
    ReverbParams& held = reverb.params;
    takeIfFinite(held.size, params.size);
    takeIfFinite(held.decay, params.decay);
    takeIfFinite(held.preDelay, params.preDelay);
    takeIfFinite(held.lowCut, params.lowCut);
    takeIfFinite(held.highCut, params.highCut);
    takeIfFinite(held.damping, params.damping);
    // Only a decay change recomputes gains here; a size change reaches them through the ramp in
    // process.
    if (held.decay != previousDecay)
        computeGains(reverb);
}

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

    const float targetSize = std::clamp(params.size, 0.4f, 2.0f);
    // A linear ramp that lands on the target at the block's last sample; reverb_process never
    // passes n = 0.
    const float sizeStep = (targetSize - reverb.smoothedSize) / static_cast<float>(n);
    const bool sizeRamp = std::fabs(targetSize - reverb.smoothedSize) > 1e-6f;
    // The + 1 is taken off again at the read: 0.01 s at 48 kHz gives 481, which reads 480 samples
    // behind the newest.
    const float targetPreDelay = static_cast<float>(
        std::round(std::clamp(params.preDelay, 0.0f, 0.3f) * rate) + 1.0);
    // Coefficient of each line's damping one-pole: 0.9 at damping 0, which keeps most highs, down
    // to 0.1 at damping 1.
    const float damping = 0.9f - 0.8f * std::clamp(params.damping, 0.0f, 1.0f);
    // A corner at or below 0 Hz would give a coefficient outside 0..1 and an unstable filter.
    const float lowPassCorner = std::max(0.0f, std::min(0.45f * rateF, params.highCut));
    const float lowPassCoefficient = onePoleCoefficientAtHz(lowPassCorner, rateF);
    const float highPassCoefficient = onePoleCoefficientAtHz(params.lowCut, rateF);
    const bool useLowPass = params.highCut < 19900.0f;
    const bool useHighPass = params.lowCut > 20.5f;

    std::vector<float>& preDelayLine = reverb.preDelayLine;
    const auto preDelayLength = static_cast<uint32_t>(preDelayLine.size());

    for (std::size_t j = 0; j < n; ++j) {
        float l = inLeft[j];
        float r = inRight[j];

        if (sizeRamp) {
            reverb.smoothedSize += sizeStep;
            // A 128-sample block updates the gains at samples 0, 32, 64, 96 and 127, so they match
            // the final size when the block ends.
            if (j % kGainUpdateInterval == 0 || j == n - 1)
                computeGains(reverb);
        }
        // Near the target the step can fall below half a float step of a long pre-delay and
        // stop moving; it has then arrived, so the pre-delay at rest is whole samples.
        float& preDelay = reverb.smoothedPreDelay;
        const float smoothed = preDelay + (targetPreDelay - preDelay) * kPreDelaySmoothing;
        const bool arrived = smoothed == preDelay || std::fabs(targetPreDelay - smoothed) < 0.01f;
        preDelay = arrived ? targetPreDelay : smoothed;

        if (useLowPass) {
            reverb.lowPassLeft += (l - reverb.lowPassLeft) * lowPassCoefficient;
            reverb.lowPassRight += (r - reverb.lowPassRight) * lowPassCoefficient;
            l = reverb.lowPassLeft;
            r = reverb.lowPassRight;
        }
        if (useHighPass) {
            reverb.highPassLeft += (l - reverb.highPassLeft) * highPassCoefficient;
            reverb.highPassRight += (r - reverb.highPassRight) * highPassCoefficient;
            l -= reverb.highPassLeft;
            r -= reverb.highPassRight;
        }

        // Mono pre-delay; at rest exactly round(preDelay x rate) samples, 0 reads the sample
        // just written.
        const uint32_t newest = reverb.preDelayIndex;
        preDelayLine[newest] = (l + r) * 0.5f;
        reverb.preDelayIndex = newest + 1 == preDelayLength ? 0 : newest + 1;
        const float pre = readBehind(preDelayLine, newest, preDelay - 1.0f);

        // Each side takes half the pre-delayed mono plus a quarter of its own filtered, undelayed
        // input.
        float diffusedLeft = (0.5f * l + pre) * 0.5f;
        float diffusedRight = (pre + 0.5f * r) * 0.5f;
        for (int stage = 0; stage < kDiffusersPerSide; ++stage) {
            diffusedLeft = diffuse(reverb.diffusersLeft[stage], diffusedLeft);
            diffusedRight = diffuse(reverb.diffusersRight[stage], diffusedRight);
        }

        float o[kReverbLineCount];
        float sum = 0.0f;
        for (int i = 0; i < kReverbLineCount; ++i) {
            NetworkLine& line = reverb.lines[i];
            line.phase += line.phaseIncrement;
            if (line.phase >= 1.0f)
                line.phase -= 1.0f;
            // The read ranges from base x 0.4 - 6 (positive at every usable rate) to 2 x base + 6
            // samples behind, within the 2 x base + 64 slots readBehind needs.
            const float position = line.baseLength * reverb.smoothedSize
                                 + kModulationSamples * std::sin(kTwoPiFloat * line.phase);
            const auto size = static_cast<uint32_t>(line.buffer.size());
            // The line is read before this sample's write, so its newest slot is the one written
            // on the previous sample.
            const uint32_t newestInLine = line.writeIndex == 0 ? size - 1 : line.writeIndex - 1;
            const float value = readBehind(line.buffer, newestInLine, position);
            line.dampingState += (value - line.dampingState) * damping;
            // The gain is applied after the damping filter, so each pass through a line is scaled
            // once by line.gain.
            o[i] = line.dampingState * line.gain;
            sum += o[i];
        }

        // Householder feedback: each line gets its own output minus a quarter of the sum,
        // plus the diffused input of its side.
        const float s = 0.25f * sum;
        for (int i = 0; i < kReverbLineCount; ++i) {
            NetworkLine& line = reverb.lines[i];
            line.buffer[line.writeIndex] = o[i] - s + (i % 2 == 0 ? diffusedLeft : diffusedRight);
            line.writeIndex = line.writeIndex + 1 == line.buffer.size() ? 0 : line.writeIndex + 1;
        }

        // Each side sums six lines with alternating signs, left 0, 1, 2, 4, 5, 6 and right 1, 2,
        // 3, 5, 6, 7, so the sides differ while sharing four lines.
        outLeft[j] = kOutputGain * ((o[1] + o[5]) * 0.5f + o[0] - o[2] + o[4] - o[6]);
        outRight[j] = kOutputGain * ((o[2] + o[6]) * 0.5f + o[1] - o[3] + o[5] - o[7]);
    }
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
    // Null handles, null buffers and empty blocks leave the outputs untouched.
    if (reverb == nullptr || n == 0 || in_left == nullptr || in_right == nullptr
        || out_left == nullptr || out_right == nullptr)
        return;
    // The inputs may be one buffer; an output may share no byte with anything else.
    if (buffersOverlap(out_left, out_right, n) || buffersOverlap(out_left, in_left, n)
        || buffersOverlap(out_left, in_right, n) || buffersOverlap(out_right, in_left, n)
        || buffersOverlap(out_right, in_right, n))
        return;
    zembrik::dsp::process(*reverb, in_left, in_right, out_left, out_right, n);
}

} // extern "C"
