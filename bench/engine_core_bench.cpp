// Costs of the engine's output-stage decimator, of building the saw tables and of the noise
// of a run.
#include "engine/output/halfband.h"
#include "engine/math/rng_run.h"
#include "engine/saw/saw.h"
#include "common/wide_build.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

using namespace zembrik::dsp;

// Both channels of a block at twice the host rate, decimated to the host rate; items are
// host samples, so the reported rate is the cost per host sample (stereo).
static void BM_HalfbandDecimateStereo(benchmark::State& state)
{
    const size_t hostSamples = static_cast<size_t>(state.range(0));
    const HalfbandCoefficients coefficients = designHalfband();
    HalfbandHistory history[2];
    clearHalfband(history[0]);
    clearHalfband(history[1]);

    std::vector<float> input[2];
    for (int channel = 0; channel < 2; ++channel) {
        input[channel].resize(2 * hostSamples);
        for (size_t n = 0; n < input[channel].size(); ++n)
            input[channel][n] = static_cast<float>(std::sin(0.01 * n + channel));
    }
    std::vector<float> output(hostSamples);

    for (auto _ : state) {
        for (int channel = 0; channel < 2; ++channel) {
            halfbandDecimate(history[channel], input[channel].data(), output.data(), hostSamples, coefficients);
            benchmark::DoNotOptimize(output.data());
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(hostSamples));
}
BENCHMARK(BM_HalfbandDecimateStereo)->Arg(32)->Arg(512);

static void BM_BuildSawTables(benchmark::State& state)
{
    for (auto _ : state) {
        SawTables tables = buildSawTables();
        benchmark::DoNotOptimize(tables.samples.data());
    }
}
BENCHMARK(BM_BuildSawTables)->Unit(benchmark::kMillisecond);

// The noise of a run as the voices draw it, each draw made a noise float: 2048 draws are eight
// voices' two channels over 128 samples, 128 draws one voice's over 64. Items are draws.
// <wide>/<draws>: wide 1 is the wide build where the CPU has it, 0 the baseline build.
static void BM_NoiseRun(benchmark::State& state)
{
    const size_t draws = static_cast<size_t>(state.range(1));
    wideBuildAllowed = state.range(0) != 0;
    Rng rng;
    std::vector<float> noise(draws);
    for (auto _ : state) {
        drawNoiseRun(rng, noise.data(), draws);
        benchmark::DoNotOptimize(noise.data());
        benchmark::ClobberMemory();
    }
    wideBuildAllowed = true;
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(draws));
}
BENCHMARK(BM_NoiseRun)->ArgNames({"wide", "draws"})->ArgsProduct({{0, 1}, {128, 2048}});
