// The chorus, delay, reverb and dynamics against plain per-sample readings of their formulas:
// a library sine or logarithm per sample, read positions in double, the whole lookahead
// window scanned for its peak. The effects compute the same things faster (turned phasors,
// vectors of lines, a running maximum) and must stay within float rounding of these readings.
#include "zembrik_dsp.h"

#include "support/difference_db.h"
#include "support/test_signals.h"
#include "common/wide_build.h"
#include "dsp/common/build_paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace {

using zembrik::test::differenceDb;

// richSignal times its tones by this rate whatever rate the effect under test runs at, so the 96
// kHz delay test gets the same sample sequence, only heard at a higher rate.
constexpr double kRate = 48000.0;
constexpr double kTwoPi = 2.0 * std::numbers::pi;

// A few seconds of a rich stereo signal: two gliding tones, a chord of partials and noise,
// under a slow swell that also goes past full scale.
struct Signal {
    // Both channels always have the same length, and the block loops below index them with one
    // shared start.
    std::vector<float> left, right;
};

// The loudest sample scales the whole signal, so a value past 1 drives it beyond full scale.
// Example: the swell 0.5 − 0.5·cos(2π·0.4·t) is 0 at t = 0 and reaches 1 at t = 1.25 s, so peaks
// come every 2.5 s.
Signal richSignal(std::size_t n, float loudest)
{
    // The noise is read interleaved: even indices feed the left channel and odd indices the right,
    // so the two channels carry different hiss.
    const std::vector<float> hiss = zembrik::test::noise(2 * n, 41u);
    Signal s{std::vector<float>(n), std::vector<float>(n)};
    // The phases are kept in cycles and advance by frequency/rate each sample, so the gliding
    // tones never jump when their frequency moves. Tone A sweeps 40–400 Hz (220 ± 180) and tone B
    // sweeps 475–2275 Hz (1375 ± 900).
    double phaseA = 0.0, phaseB = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / kRate;
        phaseA += (220.0 + 180.0 * std::sin(0.7 * t)) / kRate;
        phaseB += (1375.0 + 900.0 * std::sin(1.3 * t + 1.0)) / kRate;
        const double swell = 0.5 - 0.5 * std::cos(kTwoPi * 0.4 * t);
        // Three fixed partials at 330, 495 and 4950 Hz, weighted 1, 0.5 and 0.25, give the effects
        // steady content beside the glides.
        const double chord = std::sin(kTwoPi * 330.0 * t) + 0.5 * std::sin(kTwoPi * 495.0 * t)
                           + 0.25 * std::sin(kTwoPi * 4950.0 * t);
        // This part is the same in both channels. Only tone B and the hiss differ between left and
        // right.
        const double common = 0.4 * std::sin(kTwoPi * phaseA) + 0.2 * chord;
        s.left[i] = static_cast<float>(loudest * swell * (common + 0.3 * std::sin(kTwoPi * phaseB)
                                                          + 0.1 * hiss[2 * i]));
        // The right channel subtracts tone B at 1.01 times its phase, so the two channels drift
        // apart in both pitch and sign.
        s.right[i] = static_cast<float>(loudest * swell * (common - 0.3 * std::sin(kTwoPi * phaseB * 1.01)
                                                           + 0.1 * hiss[2 * i + 1]));
    }
    return s;
}

// Block lengths that cross every internal interval of the effects at odd places.
constexpr std::array<std::size_t, 8> kBlockLengths{64, 1, 7, 256, 129, 500, 33, 2048};

// ---- chorus ----

int truncateSaturating(float x)
{
    // NaN gives 0 and values outside int give the nearest int limit. Anything else truncates
    // toward zero: 3.7 gives 3 and −3.7 gives −3. The limit 2147483648.0f is 2^31, which a float
    // holds exactly.
    if (std::isnan(x))
        return 0;
    if (x >= 2147483648.0f)
        return INT_MAX;
    if (x <= -2147483648.0f)
        return INT_MIN;
    return static_cast<int>(x);
}

// This is the chorus as a per-sample reference model: three interpolated taps per channel, each
// swung by its own std::sin.
struct ChorusReading {
    // Each line holds int(0.06·rate) + 4 samples, which is 2884 at 48 kHz.
    std::vector<float> lineLeft, lineRight;
    // The LFO phase is kept in cycles within [0, 1) and stepped in double.
    double phase = 0.0;
    // w is the next write slot, shared by both lines. It wraps at the line length.
    uint32_t w = 0;
    // smoothedAmount follows the amount setting through a one-pole at 0.002 per sample. It is the
    // value that decides when the chorus can stay bypassed.
    float smoothedAmount = 0.0f;
    // After a bypassed call the lines are cleared and the input enters them over 5 ms along a
    // smootherstep: entered counts its samples, fadeLength is 5 ms.
    bool bypassed = false;
    // At 48 kHz the fade length is round(240.0) = 240 samples. Because entered starts full, a
    // chorus that was never bypassed takes its input at full level from its first sample.
    uint32_t fadeLength = static_cast<uint32_t>(std::round(0.005 * kRate));
    uint32_t entered = fadeLength;
    // The depth in samples glides toward its setting by 0.0124 samples per sample; the first
    // processed call takes it at once.
    float depthSamples = -1.0f;

    // The lines are sized from the rate passed in, while process uses kRate for its delays and
    // phase step. The test builds the reading only at kRate, so the two agree.
    explicit ChorusReading(double rate)
        : lineLeft(static_cast<std::size_t>(static_cast<int>(0.06 * rate) + 4)),
          lineRight(lineLeft.size())
    {
    }

    // The read position is w − (sine·depth + base), computed in float and wrapped into [0, size)
    // by adding size. The integer part picks a slot, and the fraction interpolates toward the next
    // slot. Example: w = 10 and sine·depth + base = 432.25 give p = 2461.75, so slot 2461 is read
    // plus 0.75 of the step to slot 2462.
    float tap(const std::vector<float>& line, double phaseAt, float depth, float base) const
    {
        const int size = static_cast<int>(line.size());
        const float sine = static_cast<float>(std::sin(kTwoPi * phaseAt));
        float p = static_cast<float>(w) - (sine * depth + base);
        while (p < 0.0f)
            p += static_cast<float>(size);
        int i0 = truncateSaturating(p);
        const float fraction = p - static_cast<float>(i0);
        // After a tiny negative p has size added, float rounding can land exactly on size.
        // Example: −1e-5 + 2884 rounds to 2884.0, and this step folds it back to slot 0.
        if (i0 >= size)
            i0 -= size;
        // The clamp keeps a saturated or otherwise stray index inside the line before any element
        // is read.
        i0 = std::clamp(i0, 0, size - 1);
        const int i1 = (i0 + 1) % size;
        return line[static_cast<std::size_t>(i0)] + (line[static_cast<std::size_t>(i1)] - line[static_cast<std::size_t>(i0)]) * fraction;
    }

    // The chorus is skipped only when both the amount setting and its smoothed value are below
    // 0.0005. The smoothed value is then snapped to 0 and the audio is left as it came in. The
    // next processed call clears both lines and restarts the input fade.
    void process(float* left, float* right, std::size_t n, float amount, float depth, float rateHz)
    {
        if (amount < 0.0005f && smoothedAmount < 0.0005f) {
            smoothedAmount = 0.0f;
            bypassed = true;
            return;
        }
        if (bypassed) {
            std::fill(lineLeft.begin(), lineLeft.end(), 0.0f);
            std::fill(lineRight.begin(), lineRight.end(), 0.0f);
            entered = 0;
            bypassed = false;
        }
        // At 48 kHz the base delay b is 432 samples. The depth target m is s·(0.0062·depth +
        // 0.0008), so depth 0.5 gives 187.2 samples and depth 3 gives 931.2.
        const float s = static_cast<float>(kRate);
        const float b = static_cast<float>(0.009 * s);
        const float m = static_cast<float>(s * (0.0062 * depth + 0.0008));
        // depthSamples is negative only before the first processed call, which therefore takes the
        // target at once instead of gliding to it.
        if (depthSamples < 0.0f)
            depthSamples = m;
        // The other two voices sit 1.35 and 1.7 times further back, at 583.2 and 734.4 samples.
        const float b2 = static_cast<float>(1.35 * b);
        const float b3 = static_cast<float>(1.7 * b);
        // The phase step is in cycles per sample. A 0.5 Hz rate steps by 1/96000 per sample.
        const double increment = rateHz / kRate;
        for (std::size_t j = 0; j < n; ++j) {
            const float xL = left[j], xR = right[j];
            smoothedAmount += (amount - smoothedAmount) * 0.002f;
            const float a = smoothedAmount;
            // entered saturates at fadeLength, so it stops counting once the fade is complete.
            entered = entered < fadeLength ? entered + 1 : fadeLength;
            const float x = static_cast<float>(entered) / static_cast<float>(fadeLength);
            // This is the smootherstep 6x⁵ − 15x⁴ + 10x³. It gives 0.5 at x = 0.5, rises smoothly
            // to 1, and is replaced by exactly 1 once the fade ends.
            const float input = entered < fadeLength ? x * x * x * (x * (x * 6.0f - 15.0f) + 10.0f) : 1.0f;
            // The input is written before any tap is read, so a tap whose position lands on w
            // reads the current sample rather than a stale one.
            lineLeft[w] = xL * input;
            lineRight[w] = xR * input;
            // The depth moves by at most 0.0124 samples per step and stops exactly on its target.
            // Example: going from 187.2 to 931.2 samples takes 744 / 0.0124 = 60000 samples, which
            // is 1.25 s at 48 kHz.
            depthSamples = depthSamples < m ? std::min(depthSamples + 0.0124f, m) : std::max(depthSamples - 0.0124f, m);
            // The three voices sit a third of a cycle apart. The right channel uses the same
            // voices shifted by a further sixth of a cycle.
            const double p2 = phase + 1.0 / 3.0, p3 = phase + 2.0 / 3.0;
            const float d = depthSamples;
            // The left wet signal reads the left line at the first and third voices and the right
            // line at the second. The right wet signal mirrors this, so each side also carries
            // some of the other.
            const float wetL = tap(lineLeft, phase, d, b) + tap(lineRight, p2, d, b2) + tap(lineLeft, p3, d, b3);
            const float wetR = tap(lineRight, phase + 1.0 / 6.0, d, b) + tap(lineLeft, p2 + 1.0 / 6.0, d, b2)
                             + tap(lineRight, p3 + 1.0 / 6.0, d, b3);
            // The dry level falls by 0.45·a and the wet rises by 0.42·a. At full amount the dry
            // signal keeps 0.55 of its level.
            left[j] = (1.0f - 0.45f * a) * xL + 0.42f * a * wetL;
            right[j] = (1.0f - 0.45f * a) * xR + 0.42f * a * wetR;
            w = (w + 1) % static_cast<uint32_t>(lineLeft.size());
            phase += increment;
            // One subtraction is enough to keep the phase in [0, 1), because rates up to a few Hz
            // step far less than a cycle per sample.
            if (phase >= 1.0)
                phase -= 1.0;
        }
    }
};

struct ChorusSetting {
    float amount, depth, rateHz;
};

TEST(FxFormulaReference, ChorusFollowsItsSineFormula)
{
    // Amount fading in and out, depth and rate moving; rates up to the parameter's top. Depth
    // 3 swings the taps past the write index both ways, so reads wrap around the line.
    const std::vector<ChorusSetting> settings{{1.0f, 0.5f, 0.5f},  {0.7f, 1.0f, 5.0f},
                                              {0.3f, 0.0f, 0.05f}, {1.0f, 0.25f, 2.7f},
                                              {0.0f, 0.8f, 1.3f},  {0.9f, 0.65f, 0.31f},
                                              {0.8f, 3.0f, 1.0f}};
    // The input is 4 s at 48 kHz, which is 192000 samples, peaking around 0.8.
    const Signal in = richSignal(static_cast<std::size_t>(4 * kRate), 0.8f);
    Signal out = in, reference = in;

    Chorus* chorus = chorus_new();
    chorus_set_sample_rate(chorus, kRate);
    ChorusReading reading(kRate);
    std::size_t start = 0;
    // Block lengths cycle through kBlockLengths, and the final block is cut short to whatever
    // samples remain.
    for (std::size_t block = 0; start < in.left.size(); ++block) {
        const std::size_t n = std::min(kBlockLengths[block % kBlockLengths.size()], in.left.size() - start);
        // The seven settings each cover a seventh of the signal. Example: start = 100000 gives
        // 100000·7 / 192000 = 3, the fourth setting.
        const ChorusSetting& c = settings[(start * settings.size()) / in.left.size()];
        chorus_process(chorus, &out.left[start], &out.right[start], n, c.amount, c.depth, c.rateHz);
        reading.process(&reference.left[start], &reference.right[start], n, c.amount, c.depth, c.rateHz);
        start += n;
    }
    chorus_free(chorus);

    // The effect must match the reading to within −100 dB as differenceDb measures it. This is a
    // tolerance for float rounding, not an exact match.
    EXPECT_LT(differenceDb(out.left, reference.left), -100.0);
    EXPECT_LT(differenceDb(out.right, reference.right), -100.0);
}

// ---- delay ----

struct DelayReading {
    // rate sets both the line lengths and the filter coefficients of this delay reading.
    double rate;
    // At 96 kHz each line holds int(4.1·96000) + 4 = 393604 samples.
    std::vector<float> lineLeft, lineRight;
    uint32_t w = 0;
    // A negative smoothedTime marks that no time has been set yet. The first processed call takes
    // the time at once.
    float smoothedMix = 0.0f, smoothedTime = -1.0f;
    // The tone states are one-pole lowpasses on the echo. The low states track a 150 Hz lowpass
    // whose output is subtracted, leaving a highpass in the feedback path.
    float toneLeft = 0.0f, toneRight = 0.0f, lowLeft = 0.0f, lowRight = 0.0f;
    // The input enters the lines through a 5 ms smootherstep fade: open counts its samples,
    // up while the mix is up, down while it is below the bypass level; fresh lines take the
    // input at once, and the delay is bypassed only once the fade has shut them.
    uint32_t fadeLength;
    // open counts the samples of the fade, from 0 (input shut) up to fadeLength (input fully
    // open).
    uint32_t open;
    // untouched stays true until the first processed call. While it is true, a zero mix bypasses
    // the delay even though the fade is still open.
    bool untouched = true;

    // At 96 kHz the fade lasts round(480.0) = 480 samples, and open starts full so fresh lines
    // take the input at once.
    explicit DelayReading(double r)
        : rate(r), lineLeft(static_cast<std::size_t>(static_cast<int>(4.1 * r) + 4)), lineRight(lineLeft.size()),
          fadeLength(static_cast<uint32_t>(std::round(0.005 * r))), open(fadeLength)
    {
    }

    // The line read exactly d samples behind the write index.
    float tap(const std::vector<float>& line, double d) const
    {
        // d is kept between 1 and size − 2, and w is always below size, so a single addition of
        // size brings p into [0, size).
        const double size = static_cast<double>(line.size());
        double p = static_cast<double>(w) - d;
        if (p < 0.0)
            p += size;
        const double whole = std::floor(p);
        const auto i0 = static_cast<std::size_t>(whole);
        // The fraction interpolates from slot i0 toward slot i1, which holds the sample written
        // one step after i0.
        const std::size_t i1 = (i0 + 1) % line.size();
        const auto fraction = static_cast<float>(p - whole);
        return line[i0] + (line[i1] - line[i0]) * fraction;
    }

    void process(float* left, float* right, std::size_t n, float mix, float time, float feedback, float pingPong,
                 float tone)
    {
        // The delay is skipped only when the mix setting and its smoothed value are below the
        // threshold and either the fade has shut the input or the delay never ran. Otherwise it
        // keeps running so that echoes ring out and the fade can close. Setting open to 0 means a
        // delay that starts bypassed fades its input in once the mix comes up.
        if (mix < 0.0005f && smoothedMix < 0.0005f && (open == 0 || untouched)) {
            smoothedMix = 0.0f;
            open = 0;
            return;
        }
        if (smoothedTime < 0.0f)
            smoothedTime = time;
        untouched = false;
        const auto r = static_cast<float>(rate);
        const float twoPi = 2.0f * std::numbers::pi_v<float>;
        // The tone cutoff is clamped to 200–18000 Hz and turned into a one-pole coefficient.
        // Example: 5000 Hz at 96 kHz gives 1 − exp(−0.327) ≈ 0.279.
        const float toneCoefficient = 1.0f - std::exp(-twoPi * std::clamp(tone, 200.0f, 18000.0f) / r);
        const float lowCoefficient = 1.0f - std::exp(-twoPi * 150.0f / r);
        // Feedback is capped at 0.92, so echoes always die away.
        const float fb = std::clamp(feedback, 0.0f, 0.92f);
        // pingPong q crossfades between echoes that stay on their own side (q = 0) and echoes that
        // alternate sides (q = 1).
        const float q = std::clamp(pingPong, 0.0f, 1.0f), p = 1.0f - q;
        for (std::size_t j = 0; j < n; ++j) {
            const float xL = left[j], xR = right[j];
            smoothedMix += (mix - smoothedMix) * 0.002f;
            // The echo time glides at 0.00015 per sample, a time constant of about 6700 samples,
            // so time changes bend the pitch slowly rather than clicking.
            smoothedTime += (time - smoothedTime) * 0.00015f;
            // The delay in samples is clamped to [1, size − 2]. Example: 0.1875 s at 96 kHz gives
            // 18000 samples, and 1.7 s gives 163200.
            const float d = std::clamp(smoothedTime * r, 1.0f, static_cast<float>(lineLeft.size() - 2));
            // The output uses the toned echo, while the feedback uses that echo with its low end
            // removed (yL, yR), so repeated echoes lose bass.
            toneLeft += (tap(lineLeft, d) - toneLeft) * toneCoefficient;
            toneRight += (tap(lineRight, d) - toneRight) * toneCoefficient;
            lowLeft += (toneLeft - lowLeft) * lowCoefficient;
            lowRight += (toneRight - lowRight) * lowCoefficient;
            const float yL = toneLeft - lowLeft, yR = toneRight - lowRight;
            // The fade follows the raw mix setting, not its smoothed value. It opens one step per
            // sample while the mix is up and closes one step per sample while the mix is below the
            // threshold.
            open = mix >= 0.0005f ? std::min(open + 1, fadeLength) : (open > 0 ? open - 1 : 0);
            const float x = static_cast<float>(open) / static_cast<float>(fadeLength);
            const float input = open < fadeLength ? x * x * x * (x * (x * 6.0f - 15.0f) + 10.0f) : 1.0f;
            // At q = 1 the left line takes the right channel's echo plus the mono input, and the
            // right line takes only the left echo, so echoes bounce from side to side. At q = 0
            // each channel feeds only itself.
            lineLeft[w] = fb * (p * yL + q * yR) + input * (p * xL + q * (xL + xR) * 0.5f);
            lineRight[w] = fb * (q * yL + p * yR) + input * (p * xR);
            // The taps were read before this write, so a delay of d samples really reads the
            // sample written d steps earlier.
            w = (w + 1) % static_cast<uint32_t>(lineLeft.size());
            // The output is the dry signal plus the smoothed mix times the toned echo. The dry
            // part is never scaled.
            left[j] = xL + smoothedMix * toneLeft;
            right[j] = xR + smoothedMix * toneRight;
        }
    }
};

struct DelaySetting {
    float mix, time, feedback, pingPong, tone;
};

// Echo times that glide and hold at fractions of a sample, the mix going to zero (the delay
// shuts its input and stops) and coming back, feedback, ping-pong and tone moving; at 96 kHz
// for over six seconds, so that the write index runs far past 2^18 and round the lines.
TEST(FxFormulaReference, DelayFollowsItsFormula)
{
    // At 96 kHz, 6.5 s is 624000 samples. That passes both 2^18 = 262144 and the 393604-sample
    // line length, so writes wrap around the lines.
    constexpr double rate = 96000.0;
    const std::vector<DelaySetting> settings{{0.5f, 0.1875f, 0.35f, 1.0f, 5000.0f},  {0.7f, 0.123457f, 0.6f, 0.3f, 9000.0f},
                                             {0.0f, 0.123457f, 0.6f, 0.3f, 9000.0f}, {0.4f, 0.5f, 0.2f, 0.0f, 18000.0f},
                                             {0.9f, 0.05f, 0.8f, 1.0f, 800.0f},      {0.3f, 1.7f, 0.5f, 0.5f, 3000.0f}};
    const Signal in = richSignal(static_cast<std::size_t>(6.5 * rate), 0.6f);
    Signal out = in, reference = in;

    Delay* delay = delay_new();
    delay_set_sample_rate(delay, rate);
    DelayReading reading(rate);
    std::size_t start = 0;
    for (std::size_t block = 0; start < in.left.size(); ++block) {
        const std::size_t n = std::min(kBlockLengths[block % kBlockLengths.size()], in.left.size() - start);
        // The six settings each cover a sixth of the signal. The third setting has mix 0, so the
        // delay fades its input shut and then stops.
        const DelaySetting& c = settings[(start * settings.size()) / in.left.size()];
        delay_process(delay, &out.left[start], &out.right[start], n, c.mix, c.time, c.feedback, c.pingPong, c.tone);
        reading.process(&reference.left[start], &reference.right[start], n, c.mix, c.time, c.feedback, c.pingPong,
                        c.tone);
        start += n;
    }
    delay_free(delay);

    EXPECT_LT(differenceDb(out.left, reference.left), -100.0);
    EXPECT_LT(differenceDb(out.right, reference.right), -100.0);
}

// ---- dynamics ----

struct DynamicsReading {
    // The lookahead window holds 2 ms plus one slot, which is 97 slots at 48 kHz. Output leaves 96
    // samples after it entered.
    std::size_t slots = static_cast<std::size_t>(0.002 * kRate) + 1;
    std::vector<float> delayLeft = std::vector<float>(slots);
    std::vector<float> delayRight = std::vector<float>(slots);
    // Each slot of the peak window holds the louder channel's magnitude after compression, for the
    // sample stored in the same slot of the delay lines.
    std::vector<float> peakWindow = std::vector<float>(slots);
    std::size_t w = 0;
    float envelope = 0.0f, limiterGain = 1.0f;
    // The envelope attacks over 10 ms and releases over 180 ms. The limiter attacks over 0.4 ms
    // and releases over 120 ms. Each is stored as a one-pole coefficient exp(−1/(time·rate)).
    float envelopeAttack = static_cast<float>(std::exp(-1.0 / (0.01 * kRate)));
    float envelopeRelease = static_cast<float>(std::exp(-1.0 / (0.18 * kRate)));
    float limiterAttack = static_cast<float>(std::exp(-1.0 / (0.0004 * kRate)));
    float limiterRelease = static_cast<float>(std::exp(-1.0 / (0.12 * kRate)));

    // Returns the largest combined compressor-plus-limiter reduction in the block, in dB. An empty
    // block returns 0.
    float process(float* left, float* right, std::size_t n)
    {
        float r = 0.0f;
        for (std::size_t j = 0; j < n; ++j) {
            const float xL = left[j], xR = right[j];
            const float m = std::max(std::fabs(xL), std::fabs(xR));
            const float c = envelope < m ? envelopeAttack : envelopeRelease;
            envelope = (1.0f - c) * m + c * envelope;
            // u is the envelope level in dB plus 3. The 1e-9 term keeps the logarithm finite on
            // silence.
            const float u = 20.0f * std::log10(envelope + 1e-9f) + 3.0f;
            float reduction = 0.0f;
            // Above u = 3 (envelope past full scale) the reduction is half of u. Between −3 and 3
            // a quadratic knee joins 0 to that line. Example: at u = 3 both formulas give 1.5 dB.
            // An envelope of 2 gives u ≈ 9.02, a reduction of about 4.51 dB and a gain of about
            // 0.595.
            if (u > 3.0f)
                reduction = 0.5f * u;
            else if (u > -3.0f)
                reduction = (u + 3.0f) * 0.5f * (u + 3.0f) / 12.0f;
            const float g = std::pow(10.0f, reduction / -20.0f);
            // The compressed samples enter the lookahead lines here. After w advances, the slot
            // read next is the oldest one, written 96 steps before.
            delayLeft[w] = xL * g;
            delayRight[w] = xR * g;
            peakWindow[w] = std::max(std::fabs(xL * g), std::fabs(xR * g));
            float peak = 0.0f;
            // This scans all slots, from the sample about to leave to the one just written, so the
            // limiter gain already aims at a peak before that peak reaches the output.
            for (float v : peakWindow)
                peak = std::max(peak, v);
            // A window peak above 0.912 aims the gain so that the peak lands at 0.89832. Example:
            // a peak of 1.8 gives a target of about 0.499.
            const float target = peak > 0.912f ? 0.89832f / peak : 1.0f;
            const float cl = target < limiterGain ? limiterAttack : limiterRelease;
            limiterGain = (1.0f - cl) * target + cl * limiterGain;
            w = (w + 1) % slots;
            // The clamp to ±0.912 catches whatever the smoothed limiter gain has not yet pulled
            // down.
            left[j] = std::clamp(delayLeft[w] * limiterGain, -0.912f, 0.912f);
            right[j] = std::clamp(delayRight[w] * limiterGain, -0.912f, 0.912f);
            // The reduction combines both stages. Example: g = 0.595 and limiterGain = 0.5 give
            // −20·log10(0.2975) ≈ 10.5 dB.
            r = std::max(r, -20.0f * std::log10(g * limiterGain));
        }
        return r;
    }
};

// Holds the processed signal and one reduction per block, in block order.
struct DynamicsRendering {
    Signal out;
    std::vector<float> reductions;
};

DynamicsRendering renderDynamics(const Signal& in)
{
    // The output starts as a copy of the input and is processed in place.
    DynamicsRendering r{in, {}};
    Dynamics* dynamics = dynamics_new();
    dynamics_set_sample_rate(dynamics, kRate);
    std::size_t start = 0;
    for (std::size_t block = 0; start < in.left.size(); ++block) {
        const std::size_t n = std::min(kBlockLengths[block % kBlockLengths.size()], in.left.size() - start);
        // Each block's returned reduction is kept so the effect and the reading can be compared
        // block by block.
        r.reductions.push_back(dynamics_process(dynamics, &r.out.left[start], &r.out.right[start], n));
        start += n;
    }
    dynamics_free(dynamics);
    return r;
}

DynamicsRendering readDynamics(const Signal& in)
{
    DynamicsRendering r{in, {}};
    DynamicsReading reading;
    std::size_t start = 0;
    for (std::size_t block = 0; start < in.left.size(); ++block) {
        const std::size_t n = std::min(kBlockLengths[block % kBlockLengths.size()], in.left.size() - start);
        // Taking the larger of 0 and the reading keeps every reduction from the reading at or
        // above zero.
        r.reductions.push_back(std::max(0.0f, reading.process(&r.out.left[start], &r.out.right[start], n)));
        start += n;
    }
    return r;
}

TEST(FxFormulaReference, DynamicsFollowsItsFormula)
{
    // Quiet passages (compressor idle), the knee, and peaks far past the ceiling.
    const Signal in = richSignal(static_cast<std::size_t>(4 * kRate), 2.5f);
    const DynamicsRendering out = renderDynamics(in);
    const DynamicsRendering reference = readDynamics(in);
    EXPECT_LT(differenceDb(out.out.left, reference.out.left), -100.0);
    EXPECT_LT(differenceDb(out.out.right, reference.out.right), -100.0);
    // Both renderings walk the same block lengths, so they must produce the same number of
    // reductions before they are compared one by one.
    ASSERT_EQ(out.reductions.size(), reference.reductions.size());
    for (std::size_t i = 0; i < out.reductions.size(); ++i)
        ASSERT_NEAR(out.reductions[i], reference.reductions[i], 1e-4f) << "block " << i;
}

// Below the knee the compressor's gain is exactly 1, so short spikes that only the limiter
// sees leave the whole stage exact: the limiter's window peak is the same maximum as a scan.
TEST(FxFormulaReference, LimiterWindowPeakIsExact)
{
    Signal in = richSignal(static_cast<std::size_t>(2 * kRate), 0.4f);
    // The noise, with seed 7, serves only as a mask: samples whose noise magnitude exceeds 0.998
    // become spikes.
    const std::vector<float> spikes = zembrik::test::noise(in.left.size(), 7u);
    for (std::size_t i = 0; i < in.left.size(); ++i) {
        if (std::fabs(spikes[i]) > 0.998f) { // about one sample in 500
            // The left spike is twice the noise value. The right spike is −1.5 times it, placed at
            // the scattered index i·7 mod size, so the two channels peak at different places.
            in.left[i] = 2.0f * spikes[i];
            in.right[(i * 7) % in.right.size()] = -1.5f * spikes[i];
        }
    }
    const DynamicsRendering out = renderDynamics(in);
    const DynamicsRendering reference = readDynamics(in);
    // The outputs are compared for exact equality, with no tolerance at all.
    EXPECT_EQ(out.out.left, reference.out.left);
    EXPECT_EQ(out.out.right, reference.out.right);
    EXPECT_EQ(out.reductions, reference.reductions);
    // A largest reduction above 3 dB shows that the spikes really drove the limiter.
    EXPECT_GT(*std::max_element(out.reductions.begin(), out.reductions.end()), 3.0f); // it limited
}

// ---- reverb ----

struct CircularLine {
    std::vector<float> data;
    std::size_t index = 0;

    // The line starts filled with zeros, and writes begin at index 0.
    explicit CircularLine(std::size_t length) : data(length) {}

    // f samples behind the newest sample, interpolating toward the older neighbour.
    float behind(std::size_t newest, float f) const
    {
        // Reads whole samples back from newest, then interpolates toward the next older sample by
        // the fraction of f. Example: size 100, newest 5, f = 2.25 gives data[3] + 0.25·(data[2] −
        // data[3]).
        const std::size_t size = data.size();
        const auto i = static_cast<std::size_t>(f);
        // Adding size before the modulo keeps the unsigned arithmetic from wrapping below zero.
        // This needs the whole part of f to be no larger than size.
        const std::size_t at = (newest + size - i) % size;
        const std::size_t older = (at + size - 1) % size;
        return data[at] + (data[older] - data[at]) * (f - static_cast<float>(i));
    }
};

// This is the reverb as a reference model: input filters, a pre-delay, four allpass diffusers per
// side, then eight modulated and damped lines mixed by a feedback matrix.
struct ReverbReading {
    static constexpr double kLinesMs[8] = {53.1, 61.7, 71.3, 79.9, 89.3, 97.7, 107.9, 116.3};
    // The diffuser lengths are given in samples at 44100 Hz and are scaled to the running rate.
    // The right side's diffusers are 7% longer.
    static constexpr int kDiffusers[4] = {142, 107, 379, 277};

    double rate;
    CircularLine preDelayLine;
    std::vector<CircularLine> left, right, lines;
    // For each of the eight lines: base delay, gain with its per-sample step, damping state, and
    // LFO phase and step.
    float base[8], gain[8], gainStep[8] = {}, state[8] = {}, phase[8], increment[8];
    // aimIn counts down the samples until the gains next take aim at their targets during a glide.
    int aimIn = 0;
    float lowL = 0, lowR = 0, highL = 0, highR = 0;
    ReverbParams params{1.0f, 3.8f, 0.022f, 20.0f, 20000.0f, 0.6f};
    // The pre-delay is kept in samples plus one. A value of 1 reads the sample just written,
    // giving no delay.
    float smoothedPreDelay;
    double smoothedSize = 1.0, smoothedDecay = 3.8f; // glides of two stages: these follow
    double leadingSize = 1.0, leadingDecay = 3.8f;    // these, which follow the settings
    bool fresh = true; // the first block takes its size and decay at once

    // At 48 kHz the pre-delay line holds 14404 samples, and the pre-delay starts at round(1056) +
    // 1 = 1057.
    explicit ReverbReading(double r)
        : rate(r), preDelayLine(static_cast<std::size_t>(static_cast<int>(0.3 * r) + 4)),
          smoothedPreDelay(static_cast<float>(std::round(0.022 * r) + 1.0))
    {
        for (int k : kDiffusers) {
            // At 48 kHz, diffuser 142 becomes int(154.6) = 154 samples on the left and int(165.4)
            // = 165 on the right.
            left.emplace_back(static_cast<std::size_t>(static_cast<int>(k * r / 44100.0)));
            right.emplace_back(static_cast<std::size_t>(static_cast<int>(k * r / 44100.0 * 1.07)));
        }
        for (int i = 0; i < 8; ++i) {
            // At 48 kHz, 53.1 ms gives b = 2548. The line of 2b + 64 samples leaves room for a
            // size of up to 2 plus the ±6-sample modulation.
            const auto b = static_cast<std::size_t>(kLinesMs[i] * 0.001 * r);
            lines.emplace_back(2 * b + 64);
            base[i] = static_cast<float>(b);
            // The LFO phases start an eighth of a cycle apart.
            phase[i] = static_cast<float>(i) / 8.0f;
            // The LFO rates run from 0.07 Hz upward in steps of 0.031 Hz, one rate per line.
            increment[i] = static_cast<float>((0.07 + 0.031 * i) / r);
        }
        // The gains start at the values for the default size and decay.
        gains();
    }

    float gainNow(int i) const
    {
        return static_cast<float>(std::pow(10.0, -3.0 * base[i] * static_cast<float>(smoothedSize) / (smoothedDecay * rate)));
    }

    // At rest the gains are those of the size and the decay; while they glide, the gains take
    // aim at theirs every 32 samples and move there in equal steps.
    void gains()
    {
        // The gains snap to their exact values and any pending steps are cleared. A later glide
        // therefore starts aiming afresh.
        for (int i = 0; i < 8; ++i) {
            gain[i] = gainNow(i);
            gainStep[i] = 0.0f;
        }
        aimIn = 0;
    }

    // New settings take effect only at the next process call.
    void set(const ReverbParams& p) { params = p; }

    // The allpass reads the delayed value before writing the new one, and uses 0.68 as its
    // coefficient both forward and back.
    static float allpass(CircularLine& a, float x)
    {
        const float d = a.data[a.index];
        const float w = x + 0.68f * d;
        a.data[a.index] = w;
        a.index = (a.index + 1) % a.data.size();
        return d - 0.68f * w;
    }

    void process(const float* inL, const float* inR, float* outL, float* outR, std::size_t n)
    {
        const float s = static_cast<float>(rate);
        // The size and the decay glide through two one-pole stages of 0.25 s each and land on
        // their targets once both stages are within 1e-6 (the decay's relative).
        const float target = std::clamp(params.size, 0.4f, 2.0f);
        const float targetDecay = std::clamp(params.decay, 0.1f, 30.0f);
        // Both glide stages snap to the setting on the first block, or once both are within
        // tolerance. The lambda returns false when the stages already sit exactly on the setting,
        // so the gains are not recomputed for nothing.
        const auto lands = [this](double& value, double& leading, double setting, double within) {
            const bool near = std::fabs(setting - value) <= within && std::fabs(setting - leading) <= within;
            if (!(fresh || near) || (value == setting && leading == setting))
                return false;
            value = leading = setting;
            return true;
        };
        const bool sizeLands = lands(smoothedSize, leadingSize, target, 1e-6);
        // The decay's tolerance scales with the target. A decay of 30 s lands within 3e-5.
        const bool decayLands = lands(smoothedDecay, leadingDecay, targetDecay, 1e-6 * targetDecay);
        // A landing recomputes the gains exactly, so gains reached through stepping never drift
        // away from the formula.
        if (sizeLands || decayLands)
            gains();
        fresh = false;
        // The glide coefficient is computed in double, rounded to float, then stored as double. At
        // 48 kHz it is about 8.33e-5 per sample.
        const double glide = static_cast<float>(1.0 - std::exp(-1.0 / (0.25 * rate)));
        // While any stage differs from its target, every sample advances both stages and steps the
        // gains.
        const bool ramp = smoothedSize != target || leadingSize != target || smoothedDecay != targetDecay
                       || leadingDecay != targetDecay;
        // The target pre-delay is in samples plus one. Example: 0.3 s at 48 kHz gives 14401.
        const auto targetPreDelay =
            static_cast<float>(std::round(std::clamp(params.preDelay, 0.0f, 0.3f) * rate) + 1.0);
        // Damping 0 leaves the one-pole in each line at 0.9, and damping 1 brings it down to 0.1,
        // which darkens the tail most.
        const float k = 0.9f - 0.8f * std::clamp(params.damping, 0.0f, 1.0f);
        const auto onePole = [s](float hz) {
            return 1.0f - std::exp(-2.0f * std::numbers::pi_v<float> * hz / s);
        };
        // The high cut is capped at 0.45·rate. At the 1000 Hz test rate that cap is 450 Hz.
        const float lowPass = onePole(std::min(0.45f * s, params.highCut));
        const float highPass = onePole(params.lowCut);
        for (std::size_t j = 0; j < n; ++j) {
            float l = inL[j], r = inR[j];
            if (ramp) {
                leadingSize += (target - leadingSize) * glide;
                smoothedSize += (leadingSize - smoothedSize) * glide;
                leadingDecay += (targetDecay - leadingDecay) * glide;
                smoothedDecay += (leadingDecay - smoothedDecay) * glide;
                // Every 32 samples the gains aim at the values for the current size and decay.
                // They reach those values in 32 equal steps, just as the next aim is taken.
                if (aimIn == 0) {
                    for (int i = 0; i < 8; ++i)
                        gainStep[i] = (gainNow(i) - gain[i]) / 32.0f;
                    aimIn = 32;
                }
                --aimIn;
                for (int i = 0; i < 8; ++i)
                    gain[i] += gainStep[i];
            }
            // The pre-delay glides by 0.001 of its distance per sample. It snaps to the target
            // once a step changes nothing in float or it comes within 0.01 samples.
            const float next = smoothedPreDelay + (targetPreDelay - smoothedPreDelay) * 0.001f;
            smoothedPreDelay = next == smoothedPreDelay || std::fabs(targetPreDelay - next) < 0.01f
                                   ? targetPreDelay
                                   : next;
            // The lowpass runs only for a high cut below 19900 Hz, so the 19950 Hz setting leaves
            // it off and its state frozen.
            if (params.highCut < 19900.0f) {
                lowL += (l - lowL) * lowPass;
                lowR += (r - lowR) * lowPass;
                l = lowL;
                r = lowR;
            }
            // The highpass runs only for a low cut above 20.5 Hz, so the 20 Hz settings skip it.
            if (params.lowCut > 20.5f) {
                highL += (l - highL) * highPass;
                highR += (r - highR) * highPass;
                l -= highL;
                r -= highR;
            }
            const std::size_t newest = preDelayLine.index;
            preDelayLine.data[newest] = (l + r) * 0.5f;
            preDelayLine.index = (newest + 1) % preDelayLine.data.size();
            // The read goes smoothedPreDelay − 1 samples behind the sample just written,
            // interpolating between slots.
            const float pre = preDelayLine.behind(newest, smoothedPreDelay - 1.0f);
            // Each side's diffuser chain gets half of its own channel plus the delayed mono
            // signal, all halved again.
            float dl = (0.5f * l + pre) * 0.5f, dr = (pre + 0.5f * r) * 0.5f;
            for (std::size_t stage = 0; stage < 4; ++stage) {
                dl = allpass(left[stage], dl);
                dr = allpass(right[stage], dr);
            }
            float o[8], sum = 0.0f;
            for (std::size_t i = 0; i < 8; ++i) {
                phase[i] += increment[i];
                if (phase[i] >= 1.0f)
                    phase[i] -= 1.0f;
                // The read position is base·size plus up to ±6 samples of modulation. Example:
                // base 2548 at size 2 reads about 5096 ± 6 samples back, inside the 5160-sample
                // line.
                const float pos = base[i] * static_cast<float>(smoothedSize)
                                + 6.0f * std::sin(2.0f * std::numbers::pi_v<float> * phase[i]);
                const std::size_t size = lines[i].data.size();
                // The line's index points at the next write, so the newest sample is one slot
                // before it.
                const float value = lines[i].behind((lines[i].index + size - 1) % size, pos);
                state[i] += (value - state[i]) * k;
                o[i] = state[i] * gain[i];
                sum += o[i];
            }
            for (std::size_t i = 0; i < 8; ++i) {
                CircularLine& line = lines[i];
                // Each line's feedback is its own output minus a quarter of the sum of all eight,
                // which is an 8×8 Householder reflection. The diffused left signal feeds the even
                // lines and the right signal feeds the odd lines.
                line.data[line.index] = o[i] - 0.25f * sum + (i % 2 == 0 ? dl : dr);
                line.index = (line.index + 1) % line.data.size();
            }
            // Each output side sums a different signed set of line outputs, so left and right stay
            // decorrelated.
            outL[j] = 0.35f * ((o[1] + o[5]) * 0.5f + o[0] - o[2] + o[4] - o[6]);
            outR[j] = 0.35f * ((o[2] + o[6]) * 0.5f + o[1] - o[3] + o[5] - o[7]);
        }
    }
};

// Size moves (glides over many blocks), pre-delay jumps, a decay change, filters on and off.
const std::vector<ReverbParams> kReverbSettings{
    {1.0f, 3.8f, 0.022f, 20.0f, 20000.0f, 0.6f},  {1.25f, 3.7f, 0.02f, 140.0f, 11000.0f, 0.6f},
    {2.0f, 11.2f, 0.3f, 140.0f, 11000.0f, 0.6f},  {0.4f, 1.2f, 0.0f, 300.0f, 5000.0f, 0.0f},
    {0.77f, 2.5f, 0.11f, 20.0f, 19950.0f, 1.0f},  {1.6f, 30.0f, 0.05f, 140.0f, 11000.0f, 0.3f}};

struct ReverbRendering {
    std::vector<float> left, right;
};

// The reverb over a few seconds, its settings moving every few blocks.
template <typename Render, typename Set>
ReverbRendering renderReverb(const Signal& in, Render render, Set set)
{
    // The output buffers match the input's length. The reverb writes them rather than processing
    // in place.
    ReverbRendering out{std::vector<float>(in.left.size()), std::vector<float>(in.left.size())};
    std::size_t start = 0;
    for (std::size_t block = 0; start < in.left.size(); ++block) {
        const std::size_t n = std::min(kBlockLengths[block % kBlockLengths.size()], in.left.size() - start);
        // Settings change every fifth block, cycling through all six, so many changes arrive in
        // the middle of glides.
        if (block % 5 == 0)
            set(kReverbSettings[(block / 5) % kReverbSettings.size()]);
        // The same block lengths and setting changes drive both the effect and the reading,
        // through these two callables.
        render(&in.left[start], &in.right[start], &out.left[start], &out.right[start], n);
        start += n;
    }
    return out;
}

ReverbRendering renderReverb(const Signal& in, double rate)
{
    Reverb* reverb = reverb_new();
    reverb_set_sample_rate(reverb, rate);
    ReverbRendering out = renderReverb(
        in,
        [&](const float* l, const float* r, float* ol, float* orr, std::size_t n) {
            reverb_process(reverb, l, r, ol, orr, n);
        },
        [&](const ReverbParams& p) { reverb_set_params(reverb, &p); });
    reverb_free(reverb);
    return out;
}

TEST(FxFormulaReference, ReverbFollowsItsFormula)
{
    for (const double rate : {48000.0, 44100.0, 96000.0, 1000.0}) {
        const Signal in = richSignal(static_cast<std::size_t>(3 * rate), 0.8f);
        const ReverbRendering out = renderReverb(in, rate);
        ReverbReading reading(rate);
        const ReverbRendering reference = renderReverb(
            in,
            [&](const float* l, const float* r, float* ol, float* orr, std::size_t n) {
                reading.process(l, r, ol, orr, n);
            },
            [&](const ReverbParams& p) { reading.set(p); });
        EXPECT_LT(differenceDb(out.left, reference.left), -100.0) << rate << " Hz";
        EXPECT_LT(differenceDb(out.right, reference.right), -100.0) << rate << " Hz";
    }
}

// The chorus taps and the reverb's network run in a baseline and a wide (AVX2) build, and the
// reverb's modulation also in an AVX-512 one; all must give the same samples, to the bit.
Signal renderBothEffects(const Signal& in)
{
    // The chorus processes a copy of the input in place.
    Signal out = in;
    Chorus* chorus = chorus_new();
    chorus_set_sample_rate(chorus, kRate);
    // 256·200 samples divide into exactly 200 full blocks of 256, so no block is ever cut short.
    for (std::size_t start = 0; start < in.left.size(); start += 256) {
        // The depth jumps from 0.7 to 3 halfway through, so the second half exercises taps that
        // wrap around the lines.
        const float depth = start < in.left.size() / 2 ? 0.7f : 3.0f;
        chorus_process(chorus, &out.left[start], &out.right[start], 256, 0.9f, depth, 1.7f);
    }
    chorus_free(chorus);
    // The reverb runs on the chorus output. Its result is appended, so a single comparison of each
    // channel covers both effects.
    const ReverbRendering wet = renderReverb(out, kRate);
    out.left.insert(out.left.end(), wet.left.begin(), wet.left.end());
    out.right.insert(out.right.end(), wet.right.begin(), wet.right.end());
    return out;
}

TEST(FxFormulaReference, WideAndBaselineBuildsAgreeExactly)
{
    using zembrik::test::BuildPath;
    // When the wide path cannot run on this machine, the test is skipped with the reason
    // whyNotRunHere gives.
    if (const char* why = zembrik::test::whyNotRunHere(BuildPath::wide))
        GTEST_SKIP() << why;
    zembrik::test::UncheckedBuilds unchecked;
    // The widest path is compared only where runHere says it runs on this machine.
    const bool widestHere = unchecked.runHere(BuildPath::widest);
    const Signal in = richSignal(static_cast<std::size_t>(256 * 200), 0.8f);
    const Signal widest = renderBothEffects(in);
    // The build flags are switched off one level at a time, first the widest and then the wide.
    // Both are turned back on before any comparison, so later tests see them on.
    zembrik::dsp::widestBuildAllowed = false;
    const Signal wide = renderBothEffects(in);
    zembrik::dsp::wideBuildAllowed = false;
    const Signal baseline = renderBothEffects(in);
    zembrik::dsp::wideBuildAllowed = true;
    zembrik::dsp::widestBuildAllowed = true;
    if (widestHere) {
        EXPECT_EQ(widest.left, wide.left);
        EXPECT_EQ(widest.right, wide.right);
    }
    EXPECT_EQ(wide.left, baseline.left);
    EXPECT_EQ(wide.right, baseline.right);
    // skipIfAny is called last, after every comparison has already been checked.
    unchecked.skipIfAny();
}

} // namespace
