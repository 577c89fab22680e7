// The engine's budget at the set-up musicians use most: 48 kHz rendered at twice the rate,
// one core, 64- and 256-sample host blocks.
//
// EngineBudget/<patch>/<voices>: steady sound. "saw9" is the render tool's nine-saw sound
// (pulse, sub, noise, low-pass); "full" is three wavetable oscillators of eight unison members
// each with a warp and a morph, plus sub, noise and the voice filter, followed by the four
// effects (chorus, delay, reverb, dynamics). Both hold the chord C3 G3 C4 E4 G4 B4 D5 G5.
// The anchor cases are the workloads other synthesizers are compared on, with the chord
// C3 E3 G3 B3 C4 E4 G4 B4: "plain9" is nine saws alone (no pulse, sub or noise, the filter
// open), "anchorfull" the full patch with the Sync warp and the Low Pass morph on all three
// oscillators. Voices held: 8, 1 and 0 (the fixed cost), so that the cost of one voice
// shows. Counters: realtime is seconds of audio per second of CPU time (10 means ten times
// faster than real time); ns_per_sample is per host sample.
//
// EngineWorstBlock/<event>: the blocks right after an event while the full patch sounds with
// 8 voices: "install" hands three new tables to the engine, "chord" replaces the eight held
// notes by eight others. worst_share is the median over events of the slowest following
// block as a share of that block's deadline (1 = the whole block's time); max_share is the
// slowest block of all, scheduler noise included.
#include "bench_support.h"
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

constexpr int kRate = 48000;
constexpr int kOversampling = 2;
const int kBlocks[] = {64, 256};
const int kChordA[8] = {48, 55, 60, 64, 67, 71, 74, 79};
const int kChordB[8] = {50, 57, 62, 65, 69, 72, 77, 81};
const int kAnchorChord[8] = {48, 52, 55, 59, 60, 64, 67, 71};

struct TableSet {
    FlatTable slot[3];
};

const TableSet& tableSet(int which)
{
    static const TableSet sets[2] = {
        {{factoryTable("SHAPES"), factoryTable("GROWL"), factoryTable("BELL")}},
        {{factoryTable("REESE"), factoryTable("DIGITAL"), factoryTable("COMB")}},
    };
    return sets[which & 1];
}

void install(Engine* engine, const TableSet& tables)
{
    for (int slot = 0; slot < 3; ++slot)
        engine_set_wavetable(engine, slot, tables.slot[slot].frames.data(), tables.slot[slot].spectra.data(),
                             tables.slot[slot].positions.data(), tables.slot[slot].count);
}

EngineParams baseParams()
{
    EngineParams p = zembrik::dsp::defaultEngineParams();
    p.arpIncrement = 2.0 / kRate;
    p.beatIncrement = 2.0 / kRate;
    return p;
}

// The render tool's nine-saw sound.
EngineParams saw9Params()
{
    EngineParams p = baseParams();
    p.voiceMode = 0;
    p.sawCount = 9;
    p.pulse = 0.35f;
    p.sub = 0.4f;
    p.noise = 0.05f;
    p.filterEnv = 0.25f;
    p.voiceLevel = 0.5f;
    return p;
}

// Three wavetable oscillators of eight members, each with its own warp and morph.
EngineParams fullParams()
{
    EngineParams p = baseParams();
    p.voiceMode = 3; // the built-in oscillator plays only its sub and noise
    p.sub = 0.3f;
    p.noise = 0.03f;
    p.tone = 6000.0f;
    p.resonance = 0.3f;
    p.filterEnv = 0.2f;
    p.voiceLevel = 0.4f;
    zembrik::bench::setFullPatchOscillators(p);
    return p;
}

// Nine saws alone: no pulse, sub or noise, the filter open.
EngineParams plain9Params()
{
    EngineParams p = baseParams();
    p.voiceMode = 0;
    p.sawCount = 9;
    p.pulse = 0.0f;
    p.sub = 0.0f;
    p.noise = 0.0f;
    p.tone = 20000.0f;
    p.resonance = 0.0f;
    p.filterEnv = 0.0f;
    p.filterType = 0;
    p.voiceLevel = 0.5f;
    return p;
}

// The full patch with the Sync warp and the Low Pass morph on every oscillator.
EngineParams anchorFullParams()
{
    EngineParams p = fullParams();
    for (OscParams& osc : p.osc) {
        osc.warp = 2;
        osc.morph = 1;
    }
    return p;
}

enum class Patch { saw9, full, plain9, anchorFull };

struct PatchCase {
    const char* name;
    Patch patch;
};

const PatchCase kPatches[] = {
    {"saw9", Patch::saw9}, {"full", Patch::full}, {"plain9", Patch::plain9}, {"anchorfull", Patch::anchorFull}};

bool hasWavetables(Patch patch)
{
    return patch == Patch::full || patch == Patch::anchorFull;
}

EngineParams paramsOf(Patch patch)
{
    switch (patch) {
    case Patch::saw9: return saw9Params();
    case Patch::full: return fullParams();
    case Patch::plain9: return plain9Params();
    case Patch::anchorFull: return anchorFullParams();
    }
    return baseParams();
}

const int (&chordOf(Patch patch))[8]
{
    return patch == Patch::plain9 || patch == Patch::anchorFull ? kAnchorChord : kChordA;
}

// One engine, its effects when the patch uses them, and the block it renders.
class Rig {
public:
    Rig(const EngineParams& params, bool effects, int block)
        : params_(params), effects_(effects), left_(static_cast<size_t>(block)), right_(static_cast<size_t>(block))
    {
        engine_ = engine_new();
        engine_prepare(engine_, kRate, block, kOversampling);
        if (effects_) {
            chorus_ = chorus_new();
            delay_ = delay_new();
            reverb_ = reverb_new();
            dynamics_ = dynamics_new();
            chorus_set_sample_rate(chorus_, kRate);
            delay_set_sample_rate(delay_, kRate);
            reverb_set_sample_rate(reverb_, kRate);
            dynamics_set_sample_rate(dynamics_, kRate);
            const ReverbParams reverb{1.0f, 2.5f, 0.02f, 120.0f, 9000.0f, 0.4f};
            reverb_set_params(reverb_, &reverb);
            wetLeft_.resize(left_.size());
            wetRight_.resize(left_.size());
        }
    }
    ~Rig()
    {
        engine_free(engine_);
        chorus_free(chorus_);
        delay_free(delay_);
        reverb_free(reverb_);
        dynamics_free(dynamics_);
    }
    Rig(const Rig&) = delete;
    Rig& operator=(const Rig&) = delete;

    Engine* engine() const { return engine_; }

    void press(const int (&notes)[8], int count)
    {
        for (int k = 0; k < count; ++k)
            engine_note_on(engine_, notes[k], 0.8f);
    }
    void release(const int (&notes)[8], int count)
    {
        for (int k = 0; k < count; ++k)
            engine_note_off(engine_, notes[k]);
    }

    void process()
    {
        const size_t n = left_.size();
        std::fill(left_.begin(), left_.end(), 0.0f);
        std::fill(right_.begin(), right_.end(), 0.0f);
        engine_process(engine_, left_.data(), right_.data(), n, &params_, 1.0f, nullptr, 0, nullptr);
        params_.songPosition += static_cast<double>(n) * params_.beatIncrement;
        params_.arpPosition += static_cast<double>(n) * params_.arpIncrement;
        if (effects_) {
            chorus_process(chorus_, left_.data(), right_.data(), n, 0.5f, 0.5f, 0.8f);
            delay_process(delay_, left_.data(), right_.data(), n, 0.25f, 0.375f, 0.4f, 0.5f, 6000.0f);
            reverb_process(reverb_, left_.data(), right_.data(), wetLeft_.data(), wetRight_.data(), n);
            for (size_t i = 0; i < n; ++i) {
                left_[i] += 0.3f * wetLeft_[i];
                right_[i] += 0.3f * wetRight_[i];
            }
            dynamics_process(dynamics_, left_.data(), right_.data(), n);
        }
        benchmark::DoNotOptimize(left_.data());
        benchmark::DoNotOptimize(right_.data());
        benchmark::ClobberMemory();
    }

    // Past the chord window, the attack and the fade-in.
    void settle()
    {
        for (size_t done = 0; done < kRate / 4; done += left_.size())
            process();
    }

private:
    EngineParams params_;
    bool effects_;
    std::vector<float> left_, right_, wetLeft_, wetRight_;
    Engine* engine_ = nullptr;
    Chorus* chorus_ = nullptr;
    Delay* delay_ = nullptr;
    Reverb* reverb_ = nullptr;
    Dynamics* dynamics_ = nullptr;
};

void reportRate(benchmark::State& state, int block)
{
    const double samples = static_cast<double>(state.iterations()) * block;
    state.SetItemsProcessed(static_cast<int64_t>(samples));
    state.counters["ns_per_sample"] =
        benchmark::Counter(samples, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["realtime"] = benchmark::Counter(samples / kRate, benchmark::Counter::kIsRate);
}

void steady(benchmark::State& state, Patch patch, int voices, int block)
{
    flushDenormalsToZero();
    const bool full = hasWavetables(patch);
    Rig rig(paramsOf(patch), full, block);
    if (full)
        install(rig.engine(), tableSet(0));
    rig.press(chordOf(patch), voices);
    rig.settle();
    if (voices > 0 && !engine_voice_sounding(rig.engine(), voices - 1))
        state.SkipWithError("not every voice sounds");
    for (auto _ : state)
        rig.process();
    reportRate(state, block);
}

enum class Event { install, chord };

// Times the blocks after each event; the first blocks after an event carry its cost.
void worstBlock(benchmark::State& state, Event event, int block)
{
    flushDenormalsToZero();
    Rig rig(fullParams(), true, block);
    install(rig.engine(), tableSet(0));
    rig.press(kChordA, 8);
    rig.settle();
    const int blocksAfter = std::max(4, 4096 / block); // past the chord window and the crossfade
    const double deadline = static_cast<double>(block) / kRate;
    std::vector<double> worst;
    int round = 0;
    for (auto _ : state) {
        ++round;
        if (event == Event::install) {
            install(rig.engine(), tableSet(round));
        } else {
            const bool toB = (round & 1) != 0;
            rig.release(toB ? kChordA : kChordB, 8);
            rig.press(toB ? kChordB : kChordA, 8);
        }
        double slowest = 0.0;
        for (int k = 0; k < blocksAfter; ++k) {
            const auto start = std::chrono::steady_clock::now();
            rig.process();
            const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
            slowest = std::max(slowest, took.count());
        }
        worst.push_back(slowest);
    }
    if (worst.empty())
        return;
    std::sort(worst.begin(), worst.end());
    state.counters["worst_share"] = worst[worst.size() / 2] / deadline;
    state.counters["max_share"] = worst.back() / deadline;
    state.counters["deadline_us"] = deadline * 1e6;
}

const bool registered = [] {
    for (int block : kBlocks) {
        const std::string suffix = "/48000Hz_x2/block" + std::to_string(block);
        for (int voices : {8, 1, 0}) {
            for (const PatchCase& patch : kPatches) {
                const std::string name =
                    std::string("EngineBudget/") + patch.name + "/voices" + std::to_string(voices) + suffix;
                benchmark::RegisterBenchmark(name.c_str(), steady, patch.patch, voices, block)
                    ->Unit(benchmark::kMicrosecond);
            }
        }
        benchmark::RegisterBenchmark(("EngineWorstBlock/install" + suffix).c_str(), worstBlock, Event::install, block)
            ->Unit(benchmark::kMicrosecond)
            ->Iterations(60);
        benchmark::RegisterBenchmark(("EngineWorstBlock/chord" + suffix).c_str(), worstBlock, Event::chord, block)
            ->Unit(benchmark::kMicrosecond)
            ->Iterations(60);
    }
    return true;
}();

} // namespace
