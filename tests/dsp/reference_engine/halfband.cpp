#include "halfband.h"

#include "math_constants.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace zembrik::dsp {

namespace {

constexpr uint32_t kRingMask = kHalfbandHistoryLength - 1;
constexpr uint32_t kCentreOffset = 63;  // the centre tap sits 63 samples behind the newest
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
    std::fill(std::begin(history.samples), std::end(history.samples), 0.0f);
    history.writeIndex = 0;
}

float halfbandPush(HalfbandHistory& history, float earlier, float later,
                   const HalfbandCoefficients& coefficients)
{
    float* x = history.samples;
    const float* h = coefficients.h;

    uint32_t w = history.writeIndex & kRingMask;
    x[w] = earlier;
    x[(w + 1) & kRingMask] = later;
    w = (w + 2) & kRingMask;
    history.writeIndex = w;

    // Newest sample at w - 1; the centre is 63 places older. Unsigned wrap-around plus the
    // mask gives the modulo-256 index for negative offsets too.
    const uint32_t c = (w - 1 - kCentreOffset) & kRingMask;

    // Fixed summation order (first pair, centre, remaining pairs) so that the output is
    // the same on every machine.
    float y = h[1] * (x[(c - 1) & kRingMask] + x[(c + 1) & kRingMask]);
    y += 0.5f * x[c];
    for (uint32_t k = 3; k < kHalfbandTapCount; k += 2)
        y += h[k] * (x[(c - k) & kRingMask] + x[(c + k) & kRingMask]);
    return y;
}

} // namespace zembrik::dsp
