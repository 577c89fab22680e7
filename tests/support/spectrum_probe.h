// Spectral measurements for the oscillator tests: plain DFTs, exact and slow, which is fine
// for the few thousand samples a test renders, and a fast one for long renderings whose
// window leaks less than -160 dB, so that partials far below the loudest still show.
#pragma once

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <numbers>
#include <utility>
#include <vector>

namespace zembrik::test {

// The magnitudes |X[k]| of bins 0..n/2 of x.
inline std::vector<double> dftMagnitudes(const std::vector<double>& x)
{
    const size_t n = x.size();
    std::vector<double> cosine(n), sine(n);
    for (size_t i = 0; i < n; ++i) {
        cosine[i] = std::cos(2.0 * std::numbers::pi * i / n);
        sine[i] = std::sin(2.0 * std::numbers::pi * i / n);
    }
    std::vector<double> magnitude(n / 2 + 1);
    for (size_t k = 0; k <= n / 2; ++k) {
        double re = 0.0, im = 0.0;
        size_t index = 0;
        for (size_t i = 0; i < n; ++i) {
            re += x[i] * cosine[index];
            im -= x[i] * sine[index];
            index += k;
            if (index >= n)
                index -= n;
        }
        magnitude[k] = std::hypot(re, im);
    }
    return magnitude;
}

// Amplitudes of bins 0..n/2 of x (rectangular window): a sine of amplitude A whose
// frequency sits exactly on bin k reads A at k.
inline std::vector<double> amplitudeSpectrum(const std::vector<float>& x)
{
    const size_t n = x.size();
    std::vector<double> amplitude = dftMagnitudes(std::vector<double>(x.begin(), x.end()));
    for (size_t k = 0; k < amplitude.size(); ++k)
        amplitude[k] *= (k == 0 || 2 * k == n ? 1.0 : 2.0) / n;
    return amplitude;
}

// Amplitudes of bins 0..n/2 of x under a Hann window, whose leakage falls fast enough to
// tell an empty band from the skirts of loud partials far below it.
inline std::vector<double> hannSpectrum(const std::vector<float>& x)
{
    const size_t n = x.size();
    std::vector<double> windowed(n);
    double windowSum = 0.0;
    for (size_t i = 0; i < n; ++i) {
        const double w = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * i / n);
        windowed[i] = w * x[i];
        windowSum += w;
    }
    std::vector<double> amplitude = dftMagnitudes(windowed);
    for (double& a : amplitude)
        a *= 2.0 / windowSum;
    return amplitude;
}

// Amplitude of the component of x at any frequency, under a Hann window: a sine of
// amplitude A at frequencyHz reads A, neighbours further than a few bins away barely count.
inline double amplitudeAt(const std::vector<float>& x, double frequencyHz, double rate)
{
    const size_t n = x.size();
    const std::complex<double> step = std::polar(1.0, -2.0 * std::numbers::pi * frequencyHz / rate);
    std::complex<double> rotor = 1.0, sum = 0.0;
    double windowSum = 0.0;
    for (size_t i = 0; i < n; ++i) {
        const double window = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * i / n);
        sum += window * static_cast<double>(x[i]) * rotor;
        windowSum += window;
        rotor *= step;
    }
    return 2.0 * std::abs(sum) / windowSum;
}

// In-place radix-2 FFT of a power-of-two number of points (forward, unscaled).
inline void fftInPlace(std::vector<std::complex<double>>& a)
{
    const size_t n = a.size();
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; (j & bit) != 0; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(a[i], a[j]);
    }
    for (size_t length = 2; length <= n; length <<= 1) {
        const std::complex<double> turn = std::polar(1.0, -2.0 * std::numbers::pi / static_cast<double>(length));
        for (size_t start = 0; start < n; start += length) {
            std::complex<double> w = 1.0;
            for (size_t k = 0; k < length / 2; ++k) {
                const std::complex<double> u = a[start + k];
                const std::complex<double> v = a[start + k + length / 2] * w;
                a[start + k] = u + v;
                a[start + k + length / 2] = u - v;
                w *= turn;
            }
        }
    }
}

// Amplitudes of bins 0..n/2 of the first n samples of x (n a power of two) under a seven-term
// Blackman-Harris window: a sine of amplitude A reads A at its peak, its skirts fall below
// -160 dB within eight bins, so a partial far below the loudest one is not buried in leakage.
inline std::vector<double> deepSpectrum(const std::vector<float>& x, size_t n)
{
    constexpr double a[7] = {0.27105140069342, 0.43329793923448, 0.21812299954311, 0.06592544638803,
                             0.01081174209837, 0.00077658482522, 0.00001388721735};
    std::vector<std::complex<double>> bins(n);
    double windowSum = 0.0;
    for (size_t i = 0; i < n; ++i) {
        double w = 0.0;
        for (int k = 0; k < 7; ++k)
            w += (k % 2 == 0 ? 1.0 : -1.0) * a[k] * std::cos(2.0 * std::numbers::pi * k * static_cast<double>(i) / n);
        bins[i] = w * static_cast<double>(x[i]);
        windowSum += w;
    }
    fftInPlace(bins);
    std::vector<double> amplitude(n / 2 + 1);
    for (size_t k = 0; k <= n / 2; ++k)
        amplitude[k] = 2.0 * std::abs(bins[k]) / windowSum;
    return amplitude;
}

// The loudest line of a spectrum (bins of binHz) on the partials of f0 between lowHz and
// highHz, and the loudest line off them: everything more than ten bins from a partial.
struct PartialsAndRest {
    double partial = 0.0;
    double rest = 0.0;
};

inline PartialsAndRest partialsAndRest(const std::vector<double>& spectrum, double binHz, double f0, double lowHz,
                                       double highHz)
{
    PartialsAndRest loudest;
    for (auto k = static_cast<size_t>(lowHz / binHz); static_cast<double>(k) * binHz <= highHz; ++k) {
        const double hz = static_cast<double>(k) * binHz;
        const double h = std::round(hz / f0);
        double& line = h >= 1.0 && std::fabs(hz - h * f0) < 10.0 * binHz ? loudest.partial : loudest.rest;
        line = std::max(line, spectrum[k]);
    }
    return loudest;
}

} // namespace zembrik::test
