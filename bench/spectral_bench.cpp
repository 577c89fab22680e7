// The spectral work of a wavetable cycle rebuild on the audio thread: the two transforms,
// each morph mode on its own, and one whole rebuild from a table.
#include "wt/fft.h"
#include "wt/morph.h"
#include "engine/wavetable/wave.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

using namespace zembrik::dsp;

// A bright cycle: every harmonic up to 1023 at 1/k, like a saw.
std::vector<float> brightCycle()
{
    std::vector<float> cycle(kCycleLength, 0.0f);
    for (size_t n = 0; n < kCycleLength; ++n) {
        double sum = 0.0;
        for (int k = 1; k < 1024; k += 7) // a sparse sum is bright enough and quick to make
            sum += std::sin(2.0 * std::numbers::pi * k * n / kCycleLength + 0.1 * k) / k;
        cycle[n] = static_cast<float>(sum);
    }
    return cycle;
}

std::vector<float> brightSpectrum()
{
    CycleFft fft;
    std::vector<float> spectrum(kSpectrumFloats);
    fft_forward(fft, brightCycle().data(), spectrum.data());
    return spectrum;
}

void BM_FftForward(benchmark::State& state)
{
    CycleFft fft;
    const std::vector<float> cycle = brightCycle();
    std::vector<float> spectrum(kSpectrumFloats);
    for (auto _ : state) {
        fft_forward(fft, cycle.data(), spectrum.data());
        benchmark::DoNotOptimize(spectrum.data());
    }
}
BENCHMARK(BM_FftForward);

void BM_FftInverse(benchmark::State& state)
{
    CycleFft fft;
    const std::vector<float> spectrum = brightSpectrum();
    std::vector<float> cycle(kCycleLength);
    for (auto _ : state) {
        fft_inverse(fft, spectrum.data(), cycle.data());
        benchmark::DoNotOptimize(cycle.data());
    }
}
BENCHMARK(BM_FftInverse);

// The spectrum is restored before every morph (the modes would otherwise wear it down to
// denormals); BM_MorphCopyOnly is that copy alone, to subtract.
void BM_MorphCopyOnly(benchmark::State& state)
{
    const std::vector<float> source = brightSpectrum();
    std::vector<float> spectrum(kSpectrumFloats);
    for (auto _ : state) {
        std::copy(source.begin(), source.end(), spectrum.begin());
        benchmark::DoNotOptimize(spectrum.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MorphCopyOnly);

// Arguments: mode, amount in thousandths.
void BM_Morph(benchmark::State& state)
{
    const int mode = static_cast<int>(state.range(0));
    const float amount = static_cast<float>(state.range(1)) / 1000.0f;
    const std::vector<float> source = brightSpectrum();
    std::vector<float> spectrum(kSpectrumFloats), scratch(kSpectrumFloats);
    for (auto _ : state) {
        std::copy(source.begin(), source.end(), spectrum.begin());
        morph_spectrum(spectrum.data(), spectrum.size(), mode, amount, 1, scratch.data());
        benchmark::DoNotOptimize(spectrum.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Morph)
    ->ArgNames({"mode", "amount_milli"})
    ->Args({morphLowPass, 700})
    ->Args({morphHighPass, 700})
    ->Args({morphFormScale, 700})
    ->Args({morphStretch, 700})
    ->Args({morphSmear, 1000}) // the widest window the parameter reaches
    ->Args({morphRandomAmps, 700})
    ->Args({morphDisperse, 700});

// One rebuild of a voice's cycle from a 32-frame table between two frames, at the full
// harmonic limit. Arguments: mode, amount in thousandths.
void BM_CycleRebuild(benchmark::State& state)
{
    const int mode = static_cast<int>(state.range(0));
    const float amount = static_cast<float>(state.range(1)) / 1000.0f;
    const std::vector<float> spectrum = brightSpectrum();
    SlotTable table;
    for (int i = 0; i < 32; ++i) {
        table.spectra.push_back(spectrum);
        table.positions.push_back(static_cast<float>(i) / 31.0f);
    }
    CycleBuilder builder;
    std::vector<float> cycle(kGuardedCycleLength);
    for (auto _ : state) {
        buildCycle(builder, cycle.data(), cycle.size(), table, 0.37f, mode, amount, 1024, 1);
        benchmark::DoNotOptimize(cycle.data());
    }
}
BENCHMARK(BM_CycleRebuild)
    ->ArgNames({"mode", "amount_milli"})
    ->Args({morphOff, 0})
    ->Args({morphStretch, 700})
    ->Args({morphSmear, 1000})
    ->Args({morphDisperse, 700});

} // namespace
