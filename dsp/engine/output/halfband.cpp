#include "engine/output/halfband.h"

#include "common/math_constants.h"
#include "common/wide_build.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace zembrik::dsp {

namespace {

constexpr double kKaiserBeta = 10.0;

// Modified Bessel function of the first kind, order 0, by its power series. The series
// converges fast for the arguments the Kaiser window uses (0..10); the term cap only
// guards against a runaway loop.
double besselI0(double x)
{
    double term = 1.0;
    double sum = 1.0;
    for (int j = 1; j <= 59; ++j) {
        const double ratio = x / (2.0 * j);
        term *= ratio * ratio;
        sum += term;
        if (term < sum * 1e-14)
            break;
    }
    return sum;
}

// Output m of a pass is centred on even[m] (behind the 31 samples of even history); its
// nearest tap pair is odd[31 + m] and odd[32 + m], and pair p lies p places further out on
// each side, so that the outermost pair starts at odd[m].
constexpr int kNearestPair = kHalfbandTapCount / 2 - 1;
static_assert(kHalfbandEvenHistory == kNearestPair && kHalfbandOddHistory == 2 * kNearestPair + 1);

// `Group` vectors of consecutive outputs, the first being output 0 of the streams `odd` and
// `even`. Each lane adds up exactly as a lone output would: the first tap pair, the centre,
// then the pairs outwards. Lanes is float for one output at a time.
template <typename Lanes, size_t Group>
[[gnu::always_inline]] inline void decimateGroup(const float* odd, const float* even, const float* h, float* out)
{
    constexpr size_t width = sizeof(Lanes) / sizeof(float);
    Lanes y[Group];
    Lanes before, after;
    for (size_t g = 0; g < Group; ++g) {
        std::memcpy(&before, odd + kNearestPair + g * width, sizeof before);
        std::memcpy(&after, odd + kNearestPair + 1 + g * width, sizeof after);
        y[g] = h[1] * (before + after);
        std::memcpy(&before, even + g * width, sizeof before);
        y[g] += 0.5f * before;
    }
    for (int pair = 1; pair < kHalfbandTapCount / 2; ++pair) {
        const float tap = h[2 * pair + 1];
        for (size_t g = 0; g < Group; ++g) {
            std::memcpy(&before, odd + kNearestPair - pair + g * width, sizeof before);
            std::memcpy(&after, odd + kNearestPair + 1 + pair + g * width, sizeof after);
            y[g] += tap * (before + after);
        }
    }
    std::memcpy(out, y, sizeof y);
}

// The `count` outputs of one pass over the history: groups of vectors while they fill,
// then single vectors, then single outputs.
template <typename Lanes, size_t Group>
[[gnu::always_inline]] inline void decimatePass(const HalfbandHistory& history, const float* h, float* out,
                                                size_t count)
{
    constexpr size_t width = sizeof(Lanes) / sizeof(float);
    size_t m = 0;
    for (; m + Group * width <= count; m += Group * width)
        decimateGroup<Lanes, Group>(history.odd + m, history.even + m, h, out + m);
    for (; m + width <= count; m += width)
        decimateGroup<Lanes, 1>(history.odd + m, history.even + m, h, out + m);
    for (; m < count; ++m)
        decimateGroup<float, 1>(history.odd + m, history.even + m, h, out + m);
}

void decimatePassBaseline(const HalfbandHistory& history, const float* h, float* out, size_t count)
{
    using Lanes = float __attribute__((vector_size(16)));
    decimatePass<Lanes, 8>(history, h, out, count);
}

ZEMBRIK_WIDE_BUILD void decimatePassWide(const HalfbandHistory& history, const float* h, float* out, size_t count)
{
    using Lanes = float __attribute__((vector_size(32)));
    decimatePass<Lanes, 8>(history, h, out, count);
}

} // namespace

HalfbandCoefficients designHalfband()
{
    HalfbandCoefficients result{};
    const double windowNorm = besselI0(kKaiserBeta);

    // The taps are rounded to float before they are summed, so that the normalisation
    // below makes the stored filter (not the ideal one) pass DC with gain 1.
    double dcGain = 0.5;
    for (int k = 1; k < kHalfbandTapCount; k += 2) {
        const double position = k / 64.0;
        const double window = besselI0(kKaiserBeta * std::sqrt(std::max(0.0, 1.0 - position * position)))
                            / windowNorm;
        result.h[k] = static_cast<float>(window * std::sin(k * kPi / 2.0) / (k * kPi));
        dcGain += 2.0 * result.h[k];
    }

    const double gain = 0.5 / (dcGain - 0.5);
    for (int k = 1; k < kHalfbandTapCount; k += 2)
        result.h[k] = static_cast<float>(result.h[k] * gain);
    return result;
}

void clearHalfband(HalfbandHistory& history)
{
    history = HalfbandHistory{};
}

void halfbandDecimate(HalfbandHistory& history, const float* input, float* output, size_t hostSamples,
                      const HalfbandCoefficients& coefficients)
{
    const bool wide = useWideBuild();
    while (hostSamples > 0) {
        const size_t count = std::min(hostSamples, static_cast<size_t>(kHalfbandPass));
        float* odd = history.odd + kHalfbandOddHistory;
        float* even = history.even + kHalfbandEvenHistory;
        for (size_t j = 0; j < count; ++j) {
            even[j] = input[2 * j];
            odd[j] = input[2 * j + 1];
        }

        if (wide)
            decimatePassWide(history, coefficients.h, output, count);
        else
            decimatePassBaseline(history, coefficients.h, output, count);

        // The newest samples become the history of the next pass.
        std::memmove(history.odd, history.odd + count, kHalfbandOddHistory * sizeof(float));
        std::memmove(history.even, history.even + count, kHalfbandEvenHistory * sizeof(float));
        input += 2 * count;
        output += count;
        hostSamples -= count;
    }
}

float halfbandPush(HalfbandHistory& history, float earlier, float later,
                   const HalfbandCoefficients& coefficients)
{
    const float input[2] = {earlier, later};
    float output = 0.0f;
    halfbandDecimate(history, input, &output, 1, coefficients);
    return output;
}

} // namespace zembrik::dsp
