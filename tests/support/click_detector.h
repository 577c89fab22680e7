// Click detectors for renderings: how far a short spike rises above the signal's own level
// around it. A click (a step or a kink in the waveform) shows in the second difference and
// above 12 kHz far more than in the smooth signal around it; ordinary playing and smoothed
// parameter moves stay within a few dB of the local level.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <vector>

namespace zembrik::test {

// x[i] - 2 x[i - 1] + x[i - 2], 0 for the first two samples.
inline std::vector<double> secondDifference(const std::vector<float>& x)
{
    std::vector<double> d(x.size(), 0.0);
    for (size_t i = 2; i < x.size(); ++i)
        d[i] = static_cast<double>(x[i]) - 2.0 * x[i - 1] + x[i - 2];
    return d;
}

// x through a fourth-order Butterworth high-pass at cornerHz (two biquads).
inline std::vector<double> highPassed(const std::vector<float>& x, double cornerHz, double rate)
{
    std::vector<double> y(x.begin(), x.end());
    for (const double q : {0.54119610, 1.30656296}) {
        const double w = 2.0 * std::numbers::pi * cornerHz / rate;
        const double alpha = std::sin(w) / (2.0 * q);
        const double c = std::cos(w);
        const double a0 = 1.0 + alpha;
        const double b0 = (1.0 + c) / 2.0 / a0, b1 = -(1.0 + c) / a0, b2 = b0;
        const double a1 = -2.0 * c / a0, a2 = (1.0 - alpha) / a0;
        double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
        for (double& v : y) {
            const double out = b0 * v + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
            x2 = x1;
            x1 = v;
            y2 = y1;
            y1 = out;
            v = out;
        }
    }
    return y;
}

// The largest |d[i]| for i in [from, to), in dB above the local level at i: the larger RMS of
// d over `span` samples before i and `span` samples after it, each window `gap` samples away
// from i so that the spike itself is not part of its level, and never below `floor` (for a
// signal with next to nothing above 12 kHz, say). A level that changes smoothly (a fade, a
// note) is followed by one of the two windows; a click stands out of both.
inline double spikeDb(const std::vector<double>& d, size_t from, size_t to, size_t span, size_t gap,
                      double floor = 0.0)
{
    std::vector<double> energy(d.size() + 1, 0.0); // energy[k]: sum of d^2 before k
    for (size_t i = 0; i < d.size(); ++i)
        energy[i + 1] = energy[i] + d[i] * d[i];
    const auto rms = [&](size_t a, size_t b) { return std::sqrt((energy[b] - energy[a]) / static_cast<double>(b - a)); };
    double worst = -400.0;
    for (size_t i = std::max(from, span + gap); i < std::min(to, d.size() - span - gap); ++i) {
        const double level =
            std::max({rms(i - gap - span, i - gap), rms(i + gap + 1, i + gap + 1 + span), floor});
        if (level > 0.0)
            worst = std::max(worst, 20.0 * std::log10(std::fabs(d[i]) / level));
    }
    return worst;
}

} // namespace zembrik::test
