#include "fx/dynamics.h"

#include "common/block_checks.h"
#include "common/new_object.h"
#include "common/one_pole.h"
#include "common/sample_rate.h"
#include "common/subnormals_flushed.h"
#include "common/vector_types.h"

#include <algorithm>
#include <cmath>

namespace zembrik::dsp {

namespace {
constexpr double kLookaheadSeconds = 0.002;
constexpr double kEnvelopeAttackSeconds = 0.01;
constexpr double kEnvelopeReleaseSeconds = 0.18;
constexpr double kLimiterAttackSeconds = 0.0004;
constexpr double kLimiterReleaseSeconds = 0.12;
constexpr float kThresholdDbfs = -3.0f;
constexpr float kKneeWidthDb = 6.0f;
constexpr float kLimiterThreshold = 0.912f; // a window peak above this engages the limiter
constexpr float kLimiterTarget = 0.89832f;  // ... which then aims the peak at this level

// Below this detector level the compressor is idle: the level over the threshold is under
// -3 dB (-3.02 at 0.5), so the reduction is 0 dB and the gain exactly 1 without computing
// either.
constexpr float kIdleEnvelope = 0.5f;
static_assert(-6.0206f - kThresholdDbfs < -0.5f * kKneeWidthDb, "the idle level must lie below the knee");
constexpr float kDbPerOctave = 6.02059991f;        // 20 log10 2
constexpr float kOctavesPerMinusDb = -0.166096405f; // -log2(10) / 20

// The largest value of the peak window, which holds no NaN and no negative zero, so the
// largest is the same whichever order the slots are compared in: four lanes at a time.
float windowPeak(const float* window, std::size_t slots)
{
    Float4 lanes{};
    std::size_t i = 0;
    for (; i + 4 <= slots; i += 4) {
        const auto values = loadLanes<Float4>(window + i);
        lanes = lanes < values ? values : lanes;
    }
    float peak = std::max(std::max(lanes[0], lanes[1]), std::max(lanes[2], lanes[3]));
    for (; i < slots; ++i)
        peak = std::max(peak, window[i]);
    return peak;
}

// Writes the magnitude into the window at `slot`, over the sample that leaves it, and gives
// the window's new peak from the old one. The peak holds while the leaving sample was below
// it or the entering one reaches it; only when the peak itself leaves is the window searched
// again. A NaN is kept as 0: a scan of the window would pass over it, as it wins no
// comparison.
float pushPeak(float* window, std::size_t slots, uint32_t slot, float magnitude, float peak)
{
    const float leaving = window[slot];
    const float value = magnitude > 0.0f ? magnitude : 0.0f;
    window[slot] = value;
    if (value >= peak)
        return value;
    if (leaving < peak)
        return peak;
    return windowPeak(window, slots);
}
} // namespace

int lookaheadSamples(double rateHz)
{
    if (!isUsableSampleRate(rateHz))
        return 1;
    return std::max(1, static_cast<int>(kLookaheadSeconds * rateHz));
}

float compressorReductionDb(float u)
{
    const float halfKnee = kKneeWidthDb * 0.5f;
    if (u > halfKnee)
        return 0.5f * u;
    if (u > -halfKnee)
        return (u + halfKnee) * 0.5f * (u + halfKnee) / (2.0f * kKneeWidthDb);
    return 0.0f;
}

void setSampleRate(Dynamics& dynamics, double rateHz) noexcept
{
    if (!isUsableSampleRate(rateHz)) {
        dynamics = Dynamics{};
        return;
    }
    const int lookahead = lookaheadSamples(rateHz);
    const std::size_t slots = static_cast<std::size_t>(lookahead) + 1;
    dynamics.sampleRate = rateHz;
    dynamics.lookahead = static_cast<uint32_t>(lookahead);
    dynamics.delayLeft.assign(slots, 0.0f); // no reallocation when the size is unchanged
    dynamics.delayRight.assign(slots, 0.0f);
    dynamics.peakWindow.assign(slots, 0.0f);
    dynamics.writeIndex = 0;
    dynamics.envelope = 0.0f;
    dynamics.compressorGain = 1.0f;
    dynamics.limiterGain = 1.0f;
    dynamics.envelopeAttack = onePoleDecay(kEnvelopeAttackSeconds, rateHz);
    dynamics.envelopeRelease = onePoleDecay(kEnvelopeReleaseSeconds, rateHz);
    dynamics.limiterAttack = onePoleDecay(kLimiterAttackSeconds, rateHz);
    dynamics.limiterRelease = onePoleDecay(kLimiterReleaseSeconds, rateHz);
}

float process(Dynamics& dynamics, float* left, float* right, std::size_t n) noexcept
{
    const std::size_t slots = static_cast<std::size_t>(dynamics.lookahead) + 1;
    if (dynamics.delayLeft.size() != slots || dynamics.delayRight.size() != slots
        || dynamics.peakWindow.size() != slots)
        return 0.0f;

    float* delayLeft = dynamics.delayLeft.data();
    float* delayRight = dynamics.delayRight.data();
    uint32_t writeIndex = dynamics.writeIndex;
    float envelope = dynamics.envelope;
    float g = dynamics.compressorGain;
    float limiterGain = dynamics.limiterGain;
    // The block's smallest total gain; its reduction in dB is the block's largest.
    float smallestGain = 1.0f;
    float* peakWindow = dynamics.peakWindow.data();
    float peak = windowPeak(peakWindow, slots);

    for (std::size_t j = 0; j < n; ++j) {
        const float xL = left[j];
        const float xR = right[j];

        const float m = std::max(std::fabs(xL), std::fabs(xR));
        const float c = envelope < m ? dynamics.envelopeAttack : dynamics.envelopeRelease;
        envelope = (1.0f - c) * m + c * envelope;
        if (envelope < kIdleEnvelope) {
            g = 1.0f;
        } else {
            // 20 log10 x and 10^(-G / 20) through base 2, whose library calls are the cheaper.
            const float u = kDbPerOctave * std::log2(envelope + 1e-9f) - kThresholdDbfs;
            g = std::exp2(compressorReductionDb(u) * kOctavesPerMinusDb);
        }

        const float yL = xL * g;
        const float yR = xR * g;
        delayLeft[writeIndex] = yL;
        delayRight[writeIndex] = yR;

        // The window spans every sample still waiting in the lookahead, so the limiter has
        // settled before a peak leaves the delay.
        peak = pushPeak(peakWindow, slots, writeIndex, std::max(std::fabs(yL), std::fabs(yR)), peak);
        const float target = peak > kLimiterThreshold ? kLimiterTarget / peak : 1.0f;
        const float cl = target < limiterGain ? dynamics.limiterAttack : dynamics.limiterRelease;
        limiterGain = (1.0f - cl) * target + cl * limiterGain;

        writeIndex = writeIndex + 1 == slots ? 0 : writeIndex + 1; // now the oldest slot
        left[j] = std::clamp(delayLeft[writeIndex] * limiterGain, -kDynamicsCeiling, kDynamicsCeiling);
        right[j] = std::clamp(delayRight[writeIndex] * limiterGain, -kDynamicsCeiling, kDynamicsCeiling);

        smallestGain = std::min(smallestGain, g * limiterGain);
    }

    dynamics.writeIndex = writeIndex;
    dynamics.envelope = envelope;
    dynamics.compressorGain = g;
    dynamics.limiterGain = limiterGain;
    return std::max(0.0f, -20.0f * std::log10(smallestGain));
}

} // namespace zembrik::dsp

extern "C" {

Dynamics* dynamics_new(void) { return zembrik::dsp::newObject<Dynamics>(); }

void dynamics_free(Dynamics* dynamics) { delete dynamics; }

void dynamics_set_sample_rate(Dynamics* dynamics, double rate)
{
    if (dynamics != nullptr)
        zembrik::dsp::setSampleRate(*dynamics, rate);
}

int dynamics_lookahead_samples(double rate) { return zembrik::dsp::lookaheadSamples(rate); }

float dynamics_process(Dynamics* dynamics, float* left, float* right, size_t n)
{
    if (dynamics == nullptr || zembrik::dsp::stereoBlockRejected(left, right, n))
        return 0.0f;
    const zembrik::dsp::SubnormalsFlushed flushed;
    return zembrik::dsp::process(*dynamics, left, right, n);
}

} // extern "C"
