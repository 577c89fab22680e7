/*
 * Stereo feedback delay with a ping-pong cross-feed. setSampleRate sizes two equal circular lines
 * and clears all running state. process then adds a tone-filtered echo to the caller's buffers in
 * place, smoothing mix and delay time per sample. The fed-back echo also passes a 150 Hz
 * high-pass, which the echo heard at the output skips. process works on local copies of the write
 * index, smoothers and filter states and stores them back after the block, so the Delay carries
 * all state between calls.
 */
#include "delay.h"

#include "block_checks.h"
#include "fx_input_checks.h"
#include "line_read.h"
#include "new_object.h"
#include "one_pole.h"
#include "sample_rate.h"
#include "subnormals_flushed.h"

#include <algorithm>
#include <cmath>

namespace zembrik::dsp {

namespace {
// Only when both the target and the smoothed mix are below this level is the block left as the
// caller gave it.
constexpr float kBypassLevel = 0.0005f;
// One-pole step toward the target mix each sample, so about 500 samples cover 63 % of a jump.
constexpr float kMixSmoothing = 0.002f;      // per sample
constexpr float kTimeSmoothing = 0.00015f;   // per sample, about 0.14 s at 48 kHz
constexpr float kFeedbackLimit = 0.92f;      // keeps the loop well below unity gain
constexpr float kLowestToneHz = 200.0f;
constexpr float kHighestToneHz = 18000.0f;
constexpr float kFeedbackHighPassHz = 150.0f;
} // namespace

// About 4.1 s of samples plus a margin of 4, never under 4: at 48 kHz this is 4.1 x 48000 + 4 =
// 196804 floats per line.
uint32_t delayLineLength(double rateHz)
{
    return static_cast<uint32_t>(std::max(4, static_cast<int>(4.1 * rateHz) + 4));
}

void setSampleRate(Delay& delay, double rateHz) noexcept
{
    // An unusable rate resets the whole Delay to its default state instead of sizing lines from
    // it.
    if (!isUsableSampleRate(rateHz)) {
        delay = Delay{};
        return;
    }
    const uint32_t length = delayLineLength(rateHz);
    delay.sampleRate = rateHz;
    delay.lineLeft.assign(length, 0.0f); // no reallocation when the length is unchanged
    delay.lineRight.assign(length, 0.0f);
    delay.writeIndex = 0;
    // A negative value marks the time as unset, so the first process call snaps the smoothed time
    // to the control rather than gliding up from zero.
    delay.smoothedTime = -1.0f;
    delay.toneStateLeft = delay.toneStateRight = 0.0f;
    delay.lowStateLeft = delay.lowStateRight = 0.0f;
    delay.smoothedMix = 0.0f;
}

void process(Delay& delay, float* left, float* right, std::size_t n,
             const DelayControls& arguments) noexcept
{
    DelayControls& controls = delay.controls;
    // A non-finite argument leaves the held control at its last finite value.
    takeIfFinite(controls.mix, arguments.mix);
    takeIfFinite(controls.timeSeconds, arguments.timeSeconds);
    takeIfFinite(controls.feedback, arguments.feedback);
    takeIfFinite(controls.pingPong, arguments.pingPong);
    takeIfFinite(controls.toneHz, arguments.toneHz);

    const float mix = controls.mix;
    if (mix < kBypassLevel && delay.smoothedMix < kBypassLevel) {
        delay.smoothedMix = 0.0f; // lines, filters and time keep their state
        return;
    }
    // Lines shorter than 4 samples leave the block unchanged.
    const uint32_t length = static_cast<uint32_t>(delay.lineLeft.size());
    if (length < 4)
        return;

    const float time = controls.timeSeconds;
    if (delay.smoothedTime < 0.0f)
        delay.smoothedTime = time;

    const float rate = static_cast<float>(delay.sampleRate);
    const float tone = std::clamp(controls.toneHz, kLowestToneHz, kHighestToneHz);
    const float toneCoefficient = onePoleCoefficientAtHz(tone, rate);
    // Capped at 0.92 because each cross-feed row weighs p + q = 1 of the echoes, so this cap alone
    // bounds the loop gain.
    const float feedback = std::clamp(controls.feedback, 0.0f, kFeedbackLimit);
    const float lowCoefficient = onePoleCoefficientAtHz(kFeedbackHighPassHz, rate);
    // Beyond 0..1 the cross-feed matrix would lift the loop gain above 1 and the echoes
    // would grow without bound.
    const float q = std::clamp(controls.pingPong, 0.0f, 1.0f);
    const float p = 1.0f - q;
    // Reads stay at least two slots behind the write, inside the line.
    const float longestDelay = static_cast<float>(length - 2);
    const float lineLength = static_cast<float>(length);

    float* lineLeft = delay.lineLeft.data();
    float* lineRight = delay.lineRight.data();
    uint32_t writeIndex = delay.writeIndex;
    float smoothedMix = delay.smoothedMix;
    float smoothedTime = delay.smoothedTime;
    float toneLeft = delay.toneStateLeft, toneRight = delay.toneStateRight;
    float lowLeft = delay.lowStateLeft, lowRight = delay.lowStateRight;

    for (std::size_t j = 0; j < n; ++j) {
        const float xL = left[j];
        const float xR = right[j];
        smoothedMix += (mix - smoothedMix) * kMixSmoothing;
        smoothedTime += (time - smoothedTime) * kTimeSmoothing;

        float delaySamples = smoothedTime * rate;
        // The delay is kept in 1..length-2 samples. At 48 kHz, 0.25 s gives 12000 samples, and
        // with writeIndex 5000 the read position is 5000 - 12000 + 196804 = 189804.
        delaySamples = delaySamples < 1.0f ? 1.0f : std::min(delaySamples, longestDelay);
        float readPosition = static_cast<float>(writeIndex) - delaySamples;
        if (readPosition < 0.0f)
            readPosition += lineLength;
        // One interpolation spot serves both lines, since they share length, write index and
        // delay.
        const LineSpot spot = lineSpot(static_cast<int>(length), readPosition); // both lines alike
        const float tapLeft = readAt(lineLeft, spot);
        const float tapRight = readAt(lineRight, spot);

        // The taps pass a one-pole low-pass at the tone frequency; subtracting a second one-pole
        // at 150 Hz from that gives the high-passed yL, yR that are fed back.
        toneLeft += (tapLeft - toneLeft) * toneCoefficient;
        toneRight += (tapRight - toneRight) * toneCoefficient;
        lowLeft += (toneLeft - lowLeft) * lowCoefficient;
        lowRight += (toneRight - lowRight) * lowCoefficient;
        const float yL = toneLeft - lowLeft;
        const float yR = toneRight - lowRight;

        // With full ping-pong the left line takes the mono input and the right echo, the
        // right line only the left echo, so the echoes alternate between the sides.
        lineLeft[writeIndex] = feedback * (p * yL + q * yR) + p * xL + q * (xL + xR) * 0.5f;
        // At q = 0 each side feeds back only its own echo and takes only its own input.
        lineRight[writeIndex] = feedback * (q * yL + p * yR) + p * xR;
        // Writing after the read means a delay of 1 sample reads the slot written on the previous
        // sample.
        writeIndex = writeIndex + 1 == length ? 0 : writeIndex + 1;

        // The dry signal is never attenuated; the wet part is the tap without the high-pass.
        left[j] = xL + smoothedMix * toneLeft;
        right[j] = xR + smoothedMix * toneRight;
    }

    // Storing the locals back lets the next block continue the same lines, smoothers and filters.
    delay.writeIndex = writeIndex;
    delay.smoothedMix = smoothedMix;
    delay.smoothedTime = smoothedTime;
    delay.toneStateLeft = toneLeft;
    delay.toneStateRight = toneRight;
    delay.lowStateLeft = lowLeft;
    delay.lowStateRight = lowRight;
}

} // namespace zembrik::dsp

extern "C" {

Delay* delay_new(void) { return zembrik::dsp::newObject<Delay>(); }

// delete on a null pointer does nothing, so a null handle is accepted.
void delay_free(Delay* delay) { delete delay; }

void delay_set_sample_rate(Delay* delay, double rate)
{
    if (delay != nullptr)
        zembrik::dsp::setSampleRate(*delay, rate);
}

void delay_process(Delay* delay, float* left, float* right, size_t n, float mix,
                   float time_seconds, float feedback, float ping_pong, float tone_hz)
{
    // Null handles and blocks that stereoBlockRejected refuses leave the buffers untouched.
    if (delay == nullptr || zembrik::dsp::stereoBlockRejected(left, right, n))
        return;
    // Held for the whole process call and released when this scope ends.
    const zembrik::dsp::SubnormalsFlushed flushed;
    zembrik::dsp::process(*delay, left, right, n,
                          {mix, time_seconds, feedback, ping_pong, tone_hz});
}

} // extern "C"
