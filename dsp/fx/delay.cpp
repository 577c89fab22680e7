#include "fx/delay.h"

#include "common/block_checks.h"
#include "fx/fx_input_checks.h"
#include "fx/line_read.h"
#include "common/new_object.h"
#include "common/one_pole.h"
#include "common/sample_rate.h"
#include "common/subnormals_flushed.h"
#include "common/switch_fade.h"
#include "common/vector_types.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace zembrik::dsp {

namespace {
constexpr float kBypassLevel = 0.0005f;
constexpr float kMixSmoothing = 0.002f;      // per sample
constexpr float kTimeSmoothing = 0.00015f;   // per sample, about 0.14 s at 48 kHz
constexpr float kFeedbackLimit = 0.92f;      // keeps the loop well below unity gain
constexpr float kLowestToneHz = 200.0f;
constexpr float kHighestToneHz = 18000.0f;
constexpr float kFeedbackHighPassHz = 150.0f;
} // namespace

uint32_t delayLineLength(double rateHz)
{
    return static_cast<uint32_t>(std::max(4, static_cast<int>(4.1 * rateHz) + 4));
}

void setSampleRate(Delay& delay, double rateHz) noexcept
{
    if (!isUsableSampleRate(rateHz)) {
        delay = Delay{};
        return;
    }
    const uint32_t length = delayLineLength(rateHz);
    delay.sampleRate = rateHz;
    delay.lineLeft.assign(length, 0.0f); // no reallocation when the length is unchanged
    delay.lineRight.assign(length, 0.0f);
    delay.writeIndex = 0;
    delay.smoothedTime = -1.0f;
    delay.toneStateLeft = delay.toneStateRight = 0.0f;
    delay.lowStateLeft = delay.lowStateRight = 0.0f;
    delay.smoothedMix = 0.0f;
    // Empty lines take the input at once: there is no old echo for it to enter beside.
    delay.inputOpen = switchFadeSamples(rateHz);
    delay.linesUntouched = true;
}

namespace {

// Where the tap reads, delaySamples (1 or more) behind the write index: in whole samples and
// a fraction, both exact at any line length. A read position taken as one float loses the low
// bits of its fraction once the index passes 2^17 (at 96 kHz the lines are longer than 2^18
// samples), and the echo's delay then jumps by a fraction of a sample now and then, which
// clicks on bright material.
LineSpot tapSpot(uint32_t length, uint32_t writeIndex, float delaySamples)
{
    const auto whole = static_cast<int32_t>(delaySamples); // 1 .. length - 2: truncation is floor
    const float fraction = delaySamples - static_cast<float>(whole);
    const bool between = fraction > 0.0f;
    int32_t i0 = static_cast<int32_t>(writeIndex) - whole - (between ? 1 : 0);
    i0 += i0 < 0 ? static_cast<int32_t>(length) : 0;
    return {i0, i0 + 1 == static_cast<int32_t>(length) ? 0 : i0 + 1, between ? 1.0f - fraction : 0.0f};
}

// What one call holds fixed for its samples.
struct DelayBlock {
    float mix;
    float time;
    float rate;
    float toneCoefficient;
    float lowCoefficient;
    float feedback;
    float p, q;               // straight and crossed shares of the ping-pong
    float longestDelay;       // samples
    uint32_t fadeLength;      // samples of the input's fade
    bool inputWanted;         // the mix is up: the input goes into the lines
};

// Both channels' filter states and taps go as the two lanes of one vector (left, right;
// the other two lanes unused), each lane taking the steps a lone channel would.
using ChannelPair = Float4;

// The samples of a call. Fading: the input's fade moves (or stays shut) in these samples;
// otherwise it is fully open and the input goes into the lines as it is.
template <bool Fading>
void renderSamples(Delay& delay, const DelayBlock& block, float* left, float* right, std::size_t n)
{
    const uint32_t length = static_cast<uint32_t>(delay.lineLeft.size());
    float* lineLeft = delay.lineLeft.data();
    float* lineRight = delay.lineRight.data();
    uint32_t writeIndex = delay.writeIndex;
    uint32_t inputOpen = delay.inputOpen;
    float smoothedMix = delay.smoothedMix;
    float smoothedTime = delay.smoothedTime;
    ChannelPair tone{delay.toneStateLeft, delay.toneStateRight};
    ChannelPair low{delay.lowStateLeft, delay.lowStateRight};
    const float feedback = block.feedback, p = block.p, q = block.q;
    // The echo each line takes: the left line p x its own side and q x the other, the right
    // line the reverse.
    const ChannelPair fromLeft{p, q}, fromRight{q, p};

    for (std::size_t j = 0; j < n; ++j) {
        const float xL = left[j];
        const float xR = right[j];
        smoothedMix += (block.mix - smoothedMix) * kMixSmoothing;
        smoothedTime += (block.time - smoothedTime) * kTimeSmoothing;

        float delaySamples = smoothedTime * block.rate;
        delaySamples = delaySamples >= 1.0f ? std::min(delaySamples, block.longestDelay) : 1.0f; // NaN too
        const LineSpot spot = tapSpot(length, writeIndex, delaySamples); // both lines alike
        const ChannelPair before{lineLeft[spot.i0], lineRight[spot.i0]};
        const ChannelPair after{lineLeft[spot.i1], lineRight[spot.i1]};
        const ChannelPair tap = before + (after - before) * spot.fraction; // readAt, both lines

        tone += (tap - tone) * block.toneCoefficient;
        low += (tone - low) * block.lowCoefficient;
        const ChannelPair y = tone - low;
        const ChannelPair echo = feedback * (fromLeft * y[0] + fromRight * y[1]);

        // With full ping-pong the left line takes the mono input and the right echo, the
        // right line only the left echo, so the echoes alternate between the sides.
        if constexpr (Fading) {
            const float input = stepFade(inputOpen, block.fadeLength, block.inputWanted);
            lineLeft[writeIndex] = echo[0] + input * (p * xL + q * (xL + xR) * 0.5f);
            lineRight[writeIndex] = echo[1] + input * (p * xR);
        } else {
            lineLeft[writeIndex] = echo[0] + p * xL + q * (xL + xR) * 0.5f;
            lineRight[writeIndex] = echo[1] + p * xR;
        }
        writeIndex = writeIndex + 1 == length ? 0 : writeIndex + 1;

        // The dry signal is never attenuated; the wet part is the tap without the high-pass.
        left[j] = xL + smoothedMix * tone[0];
        right[j] = xR + smoothedMix * tone[1];
    }

    delay.writeIndex = writeIndex;
    delay.inputOpen = inputOpen;
    delay.smoothedMix = smoothedMix;
    delay.smoothedTime = smoothedTime;
    delay.toneStateLeft = tone[0];
    delay.toneStateRight = tone[1];
    delay.lowStateLeft = low[0];
    delay.lowStateRight = low[1];
}

} // namespace

void process(Delay& delay, float* left, float* right, std::size_t n,
             const DelayControls& arguments) noexcept
{
    DelayControls& controls = delay.controls;
    takeIfFinite(controls.mix, arguments.mix);
    takeIfFinite(controls.timeSeconds, arguments.timeSeconds);
    takeIfFinite(controls.feedback, arguments.feedback);
    takeIfFinite(controls.pingPong, arguments.pingPong);
    takeIfFinite(controls.toneHz, arguments.toneHz);

    const float mix = controls.mix;
    const bool inputWanted = mix >= kBypassLevel;
    if (!inputWanted && delay.smoothedMix < kBypassLevel && (delay.inputOpen == 0 || delay.linesUntouched)) {
        // Lines, filters and time keep their state; the input fades in when the delay is back.
        delay.smoothedMix = 0.0f;
        delay.inputOpen = 0;
        return;
    }
    const uint32_t length = static_cast<uint32_t>(delay.lineLeft.size());
    if (length < 4)
        return;

    if (delay.smoothedTime < 0.0f)
        delay.smoothedTime = controls.timeSeconds;
    delay.linesUntouched = false;

    DelayBlock block;
    block.mix = mix;
    block.time = controls.timeSeconds;
    block.rate = static_cast<float>(delay.sampleRate);
    block.toneCoefficient =
        onePoleCoefficientAtHz(std::clamp(controls.toneHz, kLowestToneHz, kHighestToneHz), block.rate);
    block.lowCoefficient = onePoleCoefficientAtHz(kFeedbackHighPassHz, block.rate);
    block.feedback = std::clamp(controls.feedback, 0.0f, kFeedbackLimit);
    // Beyond 0..1 the cross-feed matrix would lift the loop gain above 1 and the echoes
    // would grow without bound.
    block.q = std::clamp(controls.pingPong, 0.0f, 1.0f);
    block.p = 1.0f - block.q;
    block.longestDelay = static_cast<float>(length - 2);
    block.fadeLength = switchFadeSamples(delay.sampleRate);
    block.inputWanted = inputWanted;

    // The samples in which the input's fade moves, then those in which it stays open.
    std::size_t fading = 0;
    if (!inputWanted)
        fading = n;
    else if (delay.inputOpen < block.fadeLength)
        fading = std::min<std::size_t>(n, block.fadeLength - delay.inputOpen);
    renderSamples<true>(delay, block, left, right, fading);
    renderSamples<false>(delay, block, left + fading, right + fading, n - fading);
}

} // namespace zembrik::dsp

extern "C" {

Delay* delay_new(void) { return zembrik::dsp::newObject<Delay>(); }

void delay_free(Delay* delay) { delete delay; }

void delay_set_sample_rate(Delay* delay, double rate)
{
    if (delay != nullptr)
        zembrik::dsp::setSampleRate(*delay, rate);
}

void delay_process(Delay* delay, float* left, float* right, size_t n, float mix,
                   float time_seconds, float feedback, float ping_pong, float tone_hz)
{
    if (delay == nullptr || zembrik::dsp::stereoBlockRejected(left, right, n))
        return;
    const zembrik::dsp::SubnormalsFlushed flushed;
    zembrik::dsp::process(*delay, left, right, n,
                          {mix, time_seconds, feedback, ping_pong, tone_hz});
}

} // extern "C"
