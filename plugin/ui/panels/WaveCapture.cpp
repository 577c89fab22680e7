#include "ui/panels/WaveCapture.h"

#include "ui/panels/EngineFrame.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace zembrik2ui {

namespace {

using std::numbers::pi;
constexpr int ringMargin = 16;    // samples of the ring never counted as readable
constexpr int windowMargin = 4;   // extra samples read beyond the cycles' span
constexpr double shortestCycle = 8.0;
constexpr double longestCycle = (scopeRingSize - ringMargin) / 2.0;

size_t at(int i) { return static_cast<size_t>(i); }

// The value of the capture at a fractional position: interpolated while the points are at
// most 1.5 samples apart, else the mean of the samples around it (through the prefix sums).
float sampleAt(const std::vector<float>& capture, const std::vector<float>& sums, double pos, double step)
{
    const int n = static_cast<int>(capture.size());
    if (step <= 1.5) {
        const double p = std::clamp(pos, 0.0, n - 1.001);
        const int i = static_cast<int>(p);
        const double frac = p - i;
        return static_cast<float>(capture[at(i)] + (capture[at(std::min(i + 1, n - 1))] - capture[at(i)]) * frac);
    }
    const int a = std::clamp(static_cast<int>(std::floor(pos - step / 2.0)), 0, n - 1);
    const int b = std::clamp(static_cast<int>(std::ceil(pos + step / 2.0)), a + 1, n);
    return (sums[at(b)] - sums[at(a)]) / static_cast<float>(b - a);
}

// y read from position (j + offset) modulo 256, interpolated.
void rotated(const std::vector<float>& y, double offset, std::vector<float>& out)
{
    out.resize(framePoints);
    for (int j = 0; j < framePoints; ++j) {
        double p = std::fmod(j + offset, static_cast<double>(framePoints));
        if (p < 0.0)
            p += framePoints;
        const int i = std::min(static_cast<int>(p), framePoints - 1);
        const double frac = p - i;
        const float a = y[at(i)], b = y[at((i + 1) % framePoints)];
        out[at(j)] = static_cast<float>(a + (b - a) * frac);
    }
}

// How loud the first and last 21 points are: a good cut starts and ends near zero.
float edgeWeight(const std::vector<float>& c)
{
    float sum = 0.0f;
    for (int i = 0; i <= 20; ++i)
        sum += std::abs(c[at(i)]) + std::abs(c[at(framePoints - 1 - i)]);
    return sum;
}

} // namespace

CaptureWindow captureWindow(double frequency, double sampleRate, int writerBlock)
{
    CaptureWindow w;
    const int readable = scopeRingSize - std::clamp(writerBlock, 0, scopeRingSize);
    const int usable = std::max(readable - ringMargin, 0);
    w.cycleLength = std::clamp(sampleRate / frequency, shortestCycle, longestCycle);
    w.cyclesAvailable = static_cast<int>(usable / w.cycleLength);
    int d = std::max(static_cast<int>(std::lround(0.05 * frequency)), 3);
    d = std::min(d, std::max(w.cyclesAvailable, 1));
    w.cycles = std::min(d, 48);
    w.span = static_cast<int>(std::ceil(w.cycleLength * w.cycles));
    // Only a very long block leaves less than one cycle readable: the window then shrinks
    // rather than reach into the samples being written.
    w.length = std::min(w.span + windowMargin, std::max(readable, windowMargin + 1));
    return w;
}

void readScope(const std::atomic<float>* ring, int writeIndex, int length, std::vector<float>& out)
{
    out.resize(at(length));
    for (int k = 0; k < length; ++k) {
        const int index = ((writeIndex - length + k) % scopeRingSize + scopeRingSize) % scopeRingSize;
        // The voices are published before the output's non-finite guard runs: a sample that
        // is not a number reads as silence rather than poisoning the picture.
        const float sample = ring[index].load(std::memory_order_relaxed);
        out[at(k)] = std::isfinite(sample) ? sample : 0.0f;
    }
}

void cutCycle(const CaptureWindow& window, const std::vector<float>& capture, CaptureBuffers buffers,
              const std::vector<float>* previous, std::vector<float>& cycle)
{
    const int n = static_cast<int>(capture.size());
    auto& sums = buffers.prefixSums;
    sums.resize(at(n + 1));
    sums[0] = 0.0f;
    for (int k = 0; k < n; ++k)
        sums[at(k + 1)] = sums[at(k)] + capture[at(k)];

    auto& sum = buffers.cycleSum;
    sum.assign(framePoints, 0.0f);
    const double cp = window.cycleLength;
    const double step = cp / framePoints;
    const int d = window.cycles;
    double weights = 0.0;
    for (int c = 0; c < d; ++c) {
        const double s = std::sin((c + 0.5) * pi / d);
        const double w = window.cyclesAvailable < 2 ? 1.0 : s * s;
        const double start = (n - 2) - (d - c) * cp;
        for (int j = 0; j < framePoints; ++j)
            sum[at(j)] += static_cast<float>(w * sampleAt(capture, sums, start + j * step, step));
        weights += w;
    }

    double mean = 0.0;
    for (float& v : sum) {
        v = static_cast<float>(v / weights);
        mean += v;
    }
    mean /= framePoints;

    // Smoothed, centred and scaled to peak 1.
    std::vector<float> y(framePoints);
    float peak = 0.0f;
    for (int j = 0; j < framePoints; ++j) {
        const float v = 0.25f * sum[at((j + framePoints - 1) % framePoints)] + 0.5f * sum[at(j)]
                      + 0.25f * sum[at((j + 1) % framePoints)] - static_cast<float>(mean);
        y[at(j)] = v;
        peak = std::max(peak, std::abs(v));
    }
    const float scale = std::max(0.000000001f, peak);
    double cosPart = 0.0, sinPart = 0.0;
    for (int j = 0; j < framePoints; ++j) {
        y[at(j)] /= scale;
        cosPart += y[at(j)] * std::cos(2.0 * pi * j / framePoints) / 128.0;
        sinPart += y[at(j)] * std::sin(2.0 * pi * j / framePoints) / 128.0;
    }

    cycle.resize(framePoints);
    if (std::sqrt(cosPart * cosPart + sinPart * sinPart) <= 0.12) {
        // Weak fundamental: its phase means little, so match the previous picture instead.
        if (previous != nullptr) {
            int best = 0;
            double bestScore = -1e30;
            for (int s = 0; s < framePoints; ++s) {
                double score = 0.0;
                for (int k = 0; k < framePoints; k += 2)
                    score += (*previous)[at(k)] * y[at((k + s) % framePoints)];
                if (score > bestScore) {
                    bestScore = score;
                    best = s;
                }
            }
            for (int k = 0; k < framePoints; ++k)
                cycle[at(k)] = y[at((k + best) % framePoints)];
        } else {
            cycle = y;
        }
    } else {
        // y's fundamental lags by phi; reading phi ahead cancels it, so every picture's
        // fundamental starts at the same phase (or half a cycle on).
        const double phi = std::atan2(sinPart, cosPart);
        auto offset = [phi](int half) { return (half * pi + phi) / (2.0 * pi) * framePoints; };
        if (buffers.halfCycleChoice < 0) {
            std::vector<float> other;
            rotated(y, offset(0), cycle);
            rotated(y, offset(1), other);
            buffers.halfCycleChoice = edgeWeight(other) < 0.85f * edgeWeight(cycle) ? 1 : 0;
            if (buffers.halfCycleChoice == 1)
                cycle.swap(other);
        } else {
            rotated(y, offset(buffers.halfCycleChoice), cycle);
        }
    }

    if (previous != nullptr)
        for (int k = 0; k < framePoints; ++k)
            cycle[at(k)] = 0.7f * cycle[at(k)] + 0.3f * (*previous)[at(k)];
}

} // namespace zembrik2ui
