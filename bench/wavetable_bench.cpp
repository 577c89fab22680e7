// Cost of the wavetable oscillators through engine_process: eight voices, each playing three
// oscillators of sixteen unison members (the built-in oscillator silent), at 44.1 kHz
// rendered at twice the rate and at 96 kHz rendered directly.
//
// WavetableEngine: steady sound in 512-sample blocks. "still" holds every setting, so the
// cycles were built once; "moving" sweeps the frame positions, so for most of the sweep every
// voice rebuilds each oscillator's cycle in every block; "bend" adds the costliest
// per-sample warp. Counters: ns_per_sample is CPU time per host sample; realtime is seconds
// of audio per second of CPU time on one core.
//
// WavetableInstall: the block right after new tables arrive in one slot or in all three,
// when every sounding voice rebuilds those cycles at once. Counters: worst_us is the slowest
// such block seen, deadline_us the block's length in time, worst_of_deadline their ratio
// (above 1: that block took longer than the audio it rendered).
//
// WavetableVoice/<fade>/run<n>: one voice's three oscillators of eight members (bend, formant
// and squeeze warps, each with a morph; the engine budget's full patch) called directly, 128
// internal samples per iteration with a gliding frequency: "run1" calls
// renderWavetableOscillators per sample, "run8" and "run64" renderWavetableOscillatorsRun
// over runs of 8 and 64 samples. "steady" plays settled cycles, "fading" crossfades from the
// previous cycles throughout; "baseline" runs the baseline build on a CPU that has the wide
// one. Counter: ns_per_voice_sample.
#include "bench_support.h"
#include "engine/engine_handle.h"
#include "engine/wavetable/wavetable_osc.h"
#include "common/wide_build.h"
#include "zembrik_dsp.h"
#include "zembrik_dsp_defaults.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>


namespace {

using zembrik::bench::factoryTable;
using zembrik::bench::FlatTable;
using zembrik::bench::flushDenormalsToZero;

void install(Engine* engine, const FlatTable (&tables)[3], int slots = 3)
{
    for (int slot = 0; slot < slots; ++slot)
        engine_set_wavetable(engine, slot, tables[slot].frames.data(), tables[slot].spectra.data(),
                             tables[slot].positions.data(), tables[slot].count);
}

enum class Variant { still, moving, bend };

EngineParams wavetableParams(Variant variant)
{
    EngineParams params = zembrik::dsp::defaultEngineParams();
    params.voiceMode = 3; // the sub alone, and at level 0: the oscillators carry the sound
    params.sub = 0.0f;
    params.attack = 0.01f;
    for (int k = 0; k < 3; ++k) {
        OscParams& osc = params.osc[k];
        osc.on = 1;
        osc.unison = 16;
        osc.detune = 0.2f;
        osc.frame = 0.2f + 0.3f * k;
        osc.morph = k == 1 ? 1 : 0;
        osc.morphAmt = 0.4f;
        if (variant == Variant::moving) {
            osc.motion = 0.5f;
            osc.speed = 0.4f;
        }
        if (variant == Variant::bend) {
            osc.warp = 1;
            osc.warpAmt = 0.5f;
        }
    }
    return params;
}

struct Setup {
    int rate;
    int oversampling;
};

class Player {
public:
    Player(Setup setup, int block, const EngineParams& params) : engine_(engine_new()), block_(block), params_(params)
    {
        engine_prepare(engine_, setup.rate, block, setup.oversampling);
        left_.resize(static_cast<size_t>(block));
        right_.resize(static_cast<size_t>(block));
    }
    ~Player() { engine_free(engine_); }

    // Eight voices held for 0.1 s: past the chord window, the attack and the first rebuilds.
    void holdChord(int rate)
    {
        for (int note : {48, 52, 55, 59, 62, 64, 67, 71})
            engine_note_on(engine_, note, 0.8f);
        for (int done = 0; done < rate / 10; done += block_)
            process();
    }

    void process()
    {
        engine_process(engine_, left_.data(), right_.data(), static_cast<size_t>(block_), &params_, 1.0f, nullptr, 0,
                       nullptr);
        benchmark::DoNotOptimize(left_.data());
        benchmark::DoNotOptimize(right_.data());
        benchmark::ClobberMemory();
    }

    Engine* engine() const { return engine_; }

private:
    Engine* engine_;
    int block_;
    EngineParams params_;
    std::vector<float> left_, right_;
};

const FlatTable (&benchTables())[2][3]
{
    // Two sets, so that every install brings tables the voices have not built from.
    static const FlatTable tables[2][3] = {
        {factoryTable("SAW"), factoryTable("BELL"), factoryTable("COMB")},
        {factoryTable("PULSE"), factoryTable("AIR"), factoryTable("WIDE")},
    };
    return tables;
}

bool tablesReady(benchmark::State& state)
{
    for (const auto& set : benchTables())
        for (const FlatTable& table : set)
            if (table.count == 0) {
                state.SkipWithError("a factory table is missing");
                return false;
            }
    return true;
}

void steadySound(benchmark::State& state, Setup setup, Variant variant, int block)
{
    flushDenormalsToZero();
    if (!tablesReady(state))
        return;
    Player player(setup, block, wavetableParams(variant));
    install(player.engine(), benchTables()[0]);
    player.holdChord(setup.rate);
    if (!engine_voice_sounding(player.engine(), 7))
        state.SkipWithError("the eighth voice does not sound");

    for (auto _ : state)
        player.process();

    const double samples = static_cast<double>(state.iterations()) * block;
    state.SetItemsProcessed(static_cast<int64_t>(samples));
    state.counters["ns_per_sample"] =
        benchmark::Counter(samples, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["realtime"] = benchmark::Counter(samples / setup.rate, benchmark::Counter::kIsRate);
}

void blockAfterInstall(benchmark::State& state, Setup setup, int block, int slots)
{
    flushDenormalsToZero();
    if (!tablesReady(state))
        return;
    Player player(setup, block, wavetableParams(Variant::still));
    install(player.engine(), benchTables()[0]);
    player.holdChord(setup.rate);

    double worst = 0.0;
    int set = 0;
    for (auto _ : state) {
        set = 1 - set;
        install(player.engine(), benchTables()[set], slots); // the message thread's part, not timed
        const auto start = std::chrono::steady_clock::now();
        player.process();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        worst = std::max(worst, seconds);
    }
    const double deadline = static_cast<double>(block) / setup.rate;
    state.counters["worst_us"] = worst * 1e6;
    state.counters["deadline_us"] = deadline * 1e6;
    state.counters["worst_of_deadline"] = worst / deadline;
}

EngineParams voiceParams()
{
    EngineParams params = zembrik::dsp::defaultEngineParams();
    params.voiceMode = 3;
    params.sub = 0.0f;
    zembrik::bench::setFullPatchOscillators(params);
    return params;
}

void voiceOscillators(benchmark::State& state, bool fading, size_t run, bool wide)
{
    using namespace zembrik::dsp;
    flushDenormalsToZero();
    if (!tablesReady(state))
        return;
    constexpr size_t kSamples = 128;
    Player player({48000, 2}, 64, voiceParams());
    install(player.engine(), benchTables()[0]);
    player.holdChord(48000);
    zembrik::dsp::Engine& engine = *player.engine();
    const WavetableCallSetup setup = prepareWavetableOscillators(engine, kSamples);
    Voice& voice = engine.voices[0];
    WavetableVoiceInputs in[kSamples];
    for (size_t i = 0; i < kSamples; ++i) {
        in[i].frequencyHz = 261.6 * (1.0 + 0.001 * static_cast<double>(i));
        in[i].ramp = static_cast<float>(static_cast<double>(i + 1) / kSamples);
    }
    WavetableBuses out[kSamples];

    wideBuildAllowed = wide;
    for (auto _ : state) {
        if (fading)
            for (VoiceOscState& osc : voice.osc)
                osc.crossfade = 0.0f;
        if (run == 1)
            for (size_t i = 0; i < kSamples; ++i)
                out[i] = renderWavetableOscillators(voice.osc, setup, in[i]);
        else
            for (size_t first = 0; first < kSamples; first += run)
                renderWavetableOscillatorsRun(voice.osc, setup, in + first, run, out + first);
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }
    wideBuildAllowed = true;
    const double samples = static_cast<double>(state.iterations()) * kSamples;
    state.counters["ns_per_voice_sample"] =
        benchmark::Counter(samples, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

const bool registered = [] {
    for (bool wide : {true, false})
        for (bool fading : {false, true})
            for (size_t run : {1u, 8u, 64u})
                benchmark::RegisterBenchmark((std::string("WavetableVoice/") + (fading ? "fading" : "steady") + "/run" +
                                              std::to_string(run) + (wide ? "" : "/baseline"))
                                                 .c_str(),
                                             voiceOscillators, fading, run, wide);

    const Setup setups[] = {{44100, 2}, {96000, 1}};
    const std::pair<Variant, const char*> variants[] = {
        {Variant::still, "still"}, {Variant::moving, "moving"}, {Variant::bend, "bend"}};
    for (const Setup& setup : setups) {
        const std::string rate = std::to_string(setup.rate) + "Hz_x" + std::to_string(setup.oversampling);
        for (const auto& [variant, name] : variants)
            benchmark::RegisterBenchmark(("WavetableEngine/" + rate + "/" + name + "/block512").c_str(), steadySound,
                                         setup, variant, 512)
                ->Unit(benchmark::kMicrosecond);
        for (int slots : {1, 3})
            for (int block : {32, 512})
                benchmark::RegisterBenchmark(("WavetableInstall/" + rate + "/slots" + std::to_string(slots) + "/block" +
                                              std::to_string(block))
                                                 .c_str(),
                                             blockAfterInstall, setup, block, slots)
                    ->UseManualTime()
                    ->Unit(benchmark::kMicrosecond);
    }
    return true;
}();

} // namespace
