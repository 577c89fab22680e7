// Cost of rendering the engine through engine_process, per host sample, for the built-in
// oscillator types at the two usual set-ups: 44.1 kHz rendered at twice the rate and
// decimated, and 96 kHz rendered directly; in host-sized and in 32-sample blocks.
//
// Counters: ns_per_sample is CPU time per host sample (both channels); realtime is seconds
// of audio rendered per second of CPU time on one core (10 means ten times faster than
// real time).
#include "bench_support.h"
#include "chord_script.h"
#include "zembrik_dsp.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

using namespace zembrik::tools;

namespace {

using zembrik::bench::flushDenormalsToZero;

struct Load {
    const char* name;
    const char* preset;
    bool eightVoices; // plays the eight-voice script; otherwise nothing sounds
};

const Load kLoads[] = {
    {"idle", "saw", false},
    {"saw9_pulse_sub_noise_x8", "saw", true},
    {"fm3_x8", "fm", true},
    {"vowel_x8", "vowel", true},
};

struct Setup {
    int rate;
    int oversampling;
};

const Setup kSetups[] = {{44100, 2}, {96000, 1}};
const int kBlocks[] = {512, 32};

void renderBlocks(benchmark::State& state, const Load& load, Setup setup, int block)
{
    flushDenormalsToZero();
    EngineParams params = *chordPresetParams(load.preset, setup.rate);
    Engine* engine = engine_new();
    engine_prepare(engine, setup.rate, block, setup.oversampling);
    if (load.eightVoices) {
        // Held by name: a loop over a member of the temporary would outlive the temporary.
        const ChordScript script = *parseChordScript(kEightVoiceScript).script;
        for (const ChordEvent& event : script.events)
            if (event.on && event.seconds == 0.0)
                engine_note_on(engine, event.note, event.velocity);
    }
    std::vector<float> left(static_cast<size_t>(block)), right(static_cast<size_t>(block));
    const auto process = [&] {
        engine_process(engine, left.data(), right.data(), static_cast<size_t>(block), &params, 1.0f, nullptr, 0,
                       nullptr);
        params.songPosition += block * params.beatIncrement;
        params.arpPosition += block * params.arpIncrement;
    };
    // Past the chord window, the attack and the fade-in: the chord sustains from here on.
    for (int done = 0; done < setup.rate / 4; done += block)
        process();
    if (load.eightVoices && !engine_voice_sounding(engine, 7))
        state.SkipWithError("the eighth voice does not sound");

    for (auto _ : state) {
        process();
        benchmark::DoNotOptimize(left.data());
        benchmark::DoNotOptimize(right.data());
        benchmark::ClobberMemory();
    }
    const double samples = static_cast<double>(state.iterations()) * block;
    state.SetItemsProcessed(static_cast<int64_t>(samples));
    state.counters["ns_per_sample"] = benchmark::Counter(samples, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["realtime"] = benchmark::Counter(samples / setup.rate, benchmark::Counter::kIsRate);
    engine_free(engine);
}

const bool registered = [] {
    for (const Load& load : kLoads)
        for (const Setup& setup : kSetups)
            for (int block : kBlocks) {
                const std::string name = std::string("EngineRender/") + load.name + "/" + std::to_string(setup.rate) +
                                         "Hz_x" + std::to_string(setup.oversampling) + "/block" + std::to_string(block);
                benchmark::RegisterBenchmark(name.c_str(), renderBlocks, load, setup, block)
                    ->Unit(benchmark::kMicrosecond);
            }
    return true;
}();

} // namespace
