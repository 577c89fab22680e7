#include "chorus.h"

#include "block_checks.h"
#include "fx_input_checks.h"
#include "line_read.h"
#include "math_constants.h"
#include "new_object.h"
#include "sample_rate.h"

#include <cmath>

namespace zembrik::dsp {

namespace {
constexpr float kBypassLevel = 0.0005f;
constexpr float kAmountSmoothing = 0.002f; // per sample
constexpr float kDryLoss = 0.45f;          // dry gain at full amount is 0.55
constexpr float kTapGain = 0.42f;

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

// Reads one tap whose modulation sine is `sine`, at its delay behind the write index.
float tap(const std::vector<float>& line, uint32_t writeIndex, float lineLength, float sine,
          float depthSamples, float baseSamples)
{
    const float position = static_cast<float>(writeIndex) - (sine * depthSamples + baseSamples);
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
}

void process(Chorus& chorus, float* left, float* right, std::size_t n,
             const ChorusControls& arguments) noexcept
{
    ChorusControls& controls = chorus.controls;
    takeIfFinite(controls.amount, arguments.amount);
    takeIfFinite(controls.depth, arguments.depth);
    takeIfFinite(controls.rateHz, arguments.rateHz);

    const float amount = controls.amount;
    if (amount < kBypassLevel && chorus.smoothedAmount < kBypassLevel) {
        chorus.smoothedAmount = 0.0f; // lines, phase and index stay as they are
        return;
    }
    const uint32_t length = static_cast<uint32_t>(chorus.lineLeft.size());
    if (length < 2)
        return;

    const float rate = static_cast<float>(chorus.sampleRate);
    const float base = static_cast<float>(0.009 * rate); // 9 ms
    const float depthSamples = static_cast<float>(rate * (0.0062 * controls.depth + 0.0008)); // 0.8 .. 7 ms
    const float base2 = static_cast<float>(1.35 * base);
    const float base3 = static_cast<float>(1.7 * base);
    const double increment = controls.rateHz / chorus.sampleRate;
    const float lineLength = static_cast<float>(length);
    std::vector<float>& lineLeft = chorus.lineLeft;
    std::vector<float>& lineRight = chorus.lineRight;

    uint32_t w = chorus.writeIndex;
    double phase = chorus.lfoPhase;
    float a = chorus.smoothedAmount;

    const Phasor step = phasorAt(increment);
    Phasor lfo;

    for (std::size_t j = 0; j < n; ++j) {
        const float xL = left[j];
        const float xR = right[j];
        a += (amount - a) * kAmountSmoothing;
        lineLeft[w] = xL; // write first: the shortest tap is still 2 ms behind
        lineRight[w] = xR;

        if (j % kReseedInterval == 0)
            lfo = phasorAt(phase);
        // The six taps sit at phase + 0, 1/3, 2/3 (left) and a sixth later (right); each sine
        // follows from the phase's sine and cosine by the angle-sum rule.
        const double s = lfo.sine;
        const double halfS = 0.5 * s;
        const double rootC = kHalfRootThree * lfo.cosine;
        const auto sine0 = static_cast<float>(s);             // phase + 0
        const auto sine1 = static_cast<float>(rootC - halfS);  // + 1/3
        const auto sine2 = static_cast<float>(-halfS - rootC); // + 2/3
        const auto sine3 = static_cast<float>(halfS + rootC);  // + 1/6
        const auto sine4 = static_cast<float>(-s);             // + 1/2
        const auto sine5 = static_cast<float>(halfS - rootC);  // + 5/6

        const float wetLeft = tap(lineLeft, w, lineLength, sine0, depthSamples, base)
                            + tap(lineRight, w, lineLength, sine1, depthSamples, base2)
                            + tap(lineLeft, w, lineLength, sine2, depthSamples, base3);
        const float wetRight = tap(lineRight, w, lineLength, sine3, depthSamples, base)
                             + tap(lineLeft, w, lineLength, sine4, depthSamples, base2)
                             + tap(lineRight, w, lineLength, sine5, depthSamples, base3);

        left[j] = (1.0f - kDryLoss * a) * xL + kTapGain * a * wetLeft;
        right[j] = (1.0f - kDryLoss * a) * xR + kTapGain * a * wetRight;

        w = w + 1 == length ? 0 : w + 1;
        phase += increment;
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
    zembrik::dsp::process(*chorus, left, right, n, {amount, depth, rate_hz});
}

} // extern "C"
