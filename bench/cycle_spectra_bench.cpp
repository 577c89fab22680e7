// The spectra the processor side computes for every table it builds: one forward transform
// per frame through the flat interface, transform plans included.
#include "zembrik_dsp.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

void BM_CycleSpectraOfAFactoryTable(benchmark::State& state)
{
    RawWavetable* table = wavetable_factory("SHAPES");
    const int count = wavetable_frame_count(table);
    std::vector<float> frames;
    for (int i = 0; i < count; ++i)
        frames.insert(frames.end(), wavetable_frame(table, i), wavetable_frame(table, i) + 2048);
    wavetable_free(table);

    std::vector<float> spectra(static_cast<size_t>(count) * 2050);
    for (auto _ : state) {
        cycle_spectra(frames.data(), count, spectra.data());
        benchmark::DoNotOptimize(spectra.data());
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_CycleSpectraOfAFactoryTable)->Unit(benchmark::kMicrosecond);

} // namespace
