// Generating the factory tables: each of the 56 on its own, and all of them one after another
// (what a cold wavetable browser costs when it opens every factory table once).
#include "wt/factory/factory.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace zembrik::dsp;

void generateOne(benchmark::State& state, const FactoryRecipe* recipe)
{
    for (auto _ : state) {
        FrameList frames = factory_generate(recipe->name);
        benchmark::DoNotOptimize(frames.data());
    }
}

void generateAll(benchmark::State& state)
{
    for (auto _ : state) {
        for (const FactoryRecipe& recipe : factory_catalogue()) {
            FrameList frames = factory_generate(recipe.name);
            benchmark::DoNotOptimize(frames.data());
        }
    }
}

// One benchmark per catalogue name, in the catalogue's order, then the whole catalogue.
const bool registered = [] {
    for (const FactoryRecipe& recipe : factory_catalogue()) {
        benchmark::RegisterBenchmark(("factory/" + std::string(recipe.name)).c_str(), generateOne,
                                     &recipe)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark("factory/all", generateAll)->Unit(benchmark::kMillisecond);
    return true;
}();

} // namespace
