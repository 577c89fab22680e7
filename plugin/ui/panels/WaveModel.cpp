/*
 * Builds one cycle of the engine's voice from a harmonic spectrum, for the wave view to draw.
 * modelCycle fills a CycleSpectrum from one source model: the saw-to-square formula, a 512-point
 * DFT of the phase-modulation wave, or a blend of wavetable frames. It then moves harmonics to the
 * even entries when the sub is on, clears entries near Nyquist, and applies vowel formants and the
 * low-pass in the frequency domain. Last, it turns both the unfiltered and the filtered spectra
 * back into samples with resynthesizeCycle. The two sine tables are built on first use and shared
 * by every call.
 */
#include "ui/panels/WaveModel.h"

#include "ui/panels/EngineFrame.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace zembrik2ui {

namespace {

using Complex = std::complex<double>;
using std::numbers::pi;

// Each N and Sign pair gets its own table, filled by the lambda once on first call; a static local
// is initialised only once, even when several threads call it.
template <size_t N, int Sign>
const std::array<Complex, N>& unitCircle()
{
    static const std::array<Complex, N> table = [] {
        std::array<Complex, N> t{};
        for (size_t k = 0; k < N; ++k)
            t[k] = std::polar(1.0, Sign * 2.0 * pi * static_cast<double>(k) / static_cast<double>(N));
        return t;
    }();
    return table;
}

// (cos, sin) of 2 pi k / 256, and of -2 pi k / 512 for the forward transform.
const std::array<Complex, 256>& cosSin256() { return unitCircle<256, 1>(); }
const std::array<Complex, 512>& cosSin512() { return unitCircle<512, -1>(); }

void phaseModulation(const ModelInputs& in, CycleSpectrum& a, int harmonics)
{
    std::array<double, 512> x{};
    for (int n = 0; n < 512; ++n) {
        const double u = n / 512.0;
        double v = std::sin(2.0 * pi * (in.index1 * std::sin(2.0 * pi * in.ratio1 * u) + u));
        if (in.level2 > 0.0f)
            v += in.level2 * std::sin(2.0 * pi * (in.index2 * std::sin(2.0 * pi * in.ratio2 * u) + u));
        if (in.partial2 > 0.0f)
            v += in.partial2 * std::sin(4.0 * pi * u);
        if (in.partial3 > 0.0f)
            v += in.partial3 * std::sin(6.0 * pi * u);
        x[static_cast<size_t>(n)] = v;
    }
    const auto& circle = cosSin512();
    for (int k = 1; k <= harmonics; ++k) {
        Complex sum = 0.0;
        for (int n = 0; n < 512; ++n)
            sum += x[static_cast<size_t>(n)] * circle[static_cast<size_t>((k * n) % 512)];
        // Dividing by 256, half the sample count, puts the result in the CycleSpectrum convention:
        // x = sin(2 pi u) sums to -256i, so entry 1 becomes -i, a sin amplitude of 1.
        a[static_cast<size_t>(k)] = sum / 256.0;
    }
}

// Adds the oscillators' spectra at their frame positions; false when none has one.
bool wavetables(const ModelInputs& in, CycleSpectrum& a, int harmonics)
{
    bool contributed = false;
    for (const auto& osc : in.oscillators) {
        const auto* table = osc.table.get();
        if (table == nullptr || table->spectra.empty())
            continue;
        const auto& pos = table->framePositions;
        const size_t count = table->spectra.size();
        size_t lo = 0, hi = 0;
        double fr = 0.0;
        if (count >= 2 && pos.size() >= count) {
            const float p = std::clamp(osc.position, 0.0f, 1.0f);
            hi = count - 1;
            // hi is the first inner frame whose position exceeds p, or else the last frame. For
            // positions {0, 0.5, 1} and p = 0.75 this gives hi = 2, lo = 1 and fr = 0.5.
            for (size_t i = 1; i + 1 < count; ++i)
                if (pos[i] > p) {
                    hi = i;
                    break;
                }
            lo = hi - 1;
            const double gap = pos[hi] - pos[lo];
            fr = gap > 0.000001 ? std::clamp((p - pos[lo]) / gap, 0.0, 1.0) : 0.0;
        }
        const auto& sLo = table->spectra[lo];
        const auto& sHi = table->spectra[hi];
        // Spectra are interleaved real and imaginary pairs, so bin k sits at 2k and 2k + 1. The
        // shorter frame bounds the harmonics read, and each oscillator adds onto a.
        const size_t bins = std::min(sLo.size(), sHi.size()) / 2;
        for (int k = 1; k <= harmonics && static_cast<size_t>(k) < bins; ++k) {
            const Complex l(sLo[2 * static_cast<size_t>(k)], sLo[2 * static_cast<size_t>(k) + 1]);
            const Complex h(sHi[2 * static_cast<size_t>(k)], sHi[2 * static_cast<size_t>(k) + 1]);
            a[static_cast<size_t>(k)] += (l + (h - l) * fr) * static_cast<double>(osc.level);
        }
        contributed = true;
    }
    return contributed;
}

void sawToSquare(const ModelInputs& in, CycleSpectrum& a, int harmonics)
{
    const double z = in.shape;
    const double d = 1.0 + 0.55 * z;
    for (int k = 1; k <= harmonics; ++k) {
        const double s = k % 2 == 0 ? 1.0 - z : -(1.0 + z);
        a[static_cast<size_t>(k)] = Complex(0.0, s / (k * d));
    }
}

// tan(pi f / sr) with f kept below 0.45 sr: the prewarped frequency of the engine's filters.
double warped(double hz, double sr) { return std::tan(pi * std::min(hz, 0.45 * sr) / sr); }

// Blends A into O for vowel below 0.5 (t = 2 vowel) and O into U above; at 0.75, t = 0.5 and the
// first formant sits at 387.5 Hz. Each formant is a resonant band-pass whose response at its
// centre equals its gain. The formants are summed on a floor of 0.1, and that sum multiplies every
// entry.
void vowelFormants(const ModelInputs& in, CycleSpectrum& b, double fundamental)
{
    struct Vowel { double f[3], g[3]; };
    static constexpr Vowel a{{800, 1150, 2800}, {1, 0.5, 0.25}};
    static constexpr Vowel o{{450, 800, 2830}, {1, 0.35, 0.12}};
    static constexpr Vowel u{{325, 700, 2530}, {1, 0.25, 0.08}};
    static constexpr double q[3] = {7, 9, 11};

    const double position = in.vowel;
    const Vowel& from = position < 0.5 ? a : o;
    const Vowel& to = position < 0.5 ? o : u;
    const double t = position < 0.5 ? 2.0 * position : 2.0 * (position - 0.5);
    double tf[3], gain[3];
    for (int j = 0; j < 3; ++j) {
        tf[j] = warped(from.f[j] + (to.f[j] - from.f[j]) * t, in.sampleRate);
        gain[j] = from.g[j] + (to.g[j] - from.g[j]) * t;
    }
    for (int k = 1; k <= modelHarmonics; ++k) {
        const double w = warped(k * fundamental, in.sampleRate);
        Complex response = 0.1;
        for (int j = 0; j < 3; ++j) {
            const double r = w / tf[j];
            response += Complex(0.0, gain[j] * r / q[j]) / Complex(1.0 - r * r, r / q[j]);
        }
        b[static_cast<size_t>(k)] *= response;
    }
}

} // namespace

// Skips entries under 1e-9 in magnitude. Each harmonic is weighted by the Lanczos factor sin x / x
// with x = k pi / 97, which falls from about 1 at k = 1 to about 0.01 at k = 96.
float resynthesizeCycle(const CycleSpectrum& spectrum, std::vector<float>& out)
{
    out.assign(framePoints, 0.0f);
    const auto& circle = cosSin256();
    for (int k = 1; k <= modelHarmonics; ++k) {
        const Complex b = spectrum[static_cast<size_t>(k)];
        if (std::abs(b) < 1e-9)
            continue;
        const double x = k * pi / (modelHarmonics + 1);
        const double sigma = std::sin(x) / x;
        for (int j = 0; j < framePoints; ++j) {
            const Complex& cs = circle[static_cast<size_t>((k * j) % framePoints)];
            out[static_cast<size_t>(j)] += static_cast<float>(sigma * (b.real() * cs.real() - b.imag() * cs.imag()));
        }
    }
    float peak = 0.0f;
    for (float v : out)
        peak = std::max(peak, std::abs(v));
    return peak;
}

int modelCycle(const ModelInputs& in, std::vector<float>& cycle, std::vector<float>& scratch)
{
    if (in.type < 0 || in.type > 3)
        return 0;
    const bool withSub = in.sub > 0.001f;
    // With the sub, harmonic k lands in entry 2k, so only 48 source harmonics fit in the 96
    // entries.
    const int harmonics = withSub ? modelHarmonics / 2 : modelHarmonics;

    CycleSpectrum a{};
    if (in.type == 1) {
        phaseModulation(in, a, harmonics);
    } else if (in.type == 3) {
        if (!wavetables(in, a, harmonics) && !withSub)
            return 0;
    } else {
        sawToSquare(in, a, harmonics);
    }

    // With the sub octave one picture holds two cycles of the voice: its harmonics move to
    // the even entries and the sub is entry 1.
    const int shift = withSub ? 1 : 0;
    const int cycles = 1 + shift;
    CycleSpectrum b{};
    double largest = 0.0;
    for (int k = 1; k <= harmonics; ++k) {
        b[static_cast<size_t>(k << shift)] = a[static_cast<size_t>(k)];
        largest = std::max(largest, std::abs(a[static_cast<size_t>(k)]));
    }
    if (withSub)
        b[1] = Complex(0.0, -1.2 * in.sub * std::max({0.001, 0.3 * largest, std::abs(a[1])}));

    // This is the frequency of entry 1: the voice's own, or half of it when two cycles are shown.
    // At 48 kHz and 440 Hz without the sub, harmonics 50 and up reach 0.45 sr and are cleared.
    const double fundamental = in.frequency / cycles;
    for (int k = 1; k <= modelHarmonics; ++k)
        if (k * fundamental >= 0.45 * in.sampleRate)
            b[static_cast<size_t>(k)] = 0.0;

    if (in.type == 2)
        vowelFormants(in, b, fundamental);

    CycleSpectrum filtered = b;
    // The two-pole low-pass at each harmonic's prewarped ratio r to the cutoff is 1 / (1 - r^2 + i
    // r damping), so at r = 1 the gain is 1 / damping.
    if (in.cutoff > 0.0f) {
        const double tc = warped(in.cutoff, in.sampleRate);
        for (int k = 1; k <= modelHarmonics; ++k) {
            const double r = warped(k * fundamental, in.sampleRate) / tc;
            filtered[static_cast<size_t>(k)] /= Complex(1.0 - r * r, r * in.damping);
        }
    }

    // The filter's phase shift is taken off again, so the fundamental stays where it was.
    const Complex before = b[static_cast<size_t>(cycles)];
    const Complex after = filtered[static_cast<size_t>(cycles)];
    if (std::abs(after) > 1e-9 && std::abs(before) > 1e-9) {
        // phi undoes the phase the filter gave the voice's fundamental (entry 1, or entry 2 with
        // the sub). Rotating entry k by k phi / cycles shifts the whole cycle in time, so its
        // shape is kept.
        const double phi = -(std::arg(after) - std::arg(before));
        for (int k = 1; k <= modelHarmonics; ++k)
            filtered[static_cast<size_t>(k)] *= std::polar(1.0, k * phi / cycles);
    }

    // The unfiltered cycle goes into scratch only for its peak. Dividing by the larger of the two
    // peaks keeps the filter's loss of level visible.
    const float unfilteredPeak = resynthesizeCycle(b, scratch);
    const float filteredPeak = resynthesizeCycle(filtered, cycle);
    const float peak = std::max(unfilteredPeak, filteredPeak);
    if (!(peak >= 0.000001f))
        return 0;
    for (float& v : cycle)
        v /= peak;
    return cycles;
}

} // namespace zembrik2ui
