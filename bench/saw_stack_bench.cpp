// Cost of the saw stack alone, eight voices of the saw chord at 96 kHz (48 kHz rendered at
// twice the rate), with a slow vibrato so that the band level moves every sample. SawStack
// calls it one sample of one voice at a time, the voices in turn; SawStackRun one run of 64
// samples of one voice at a time, and SawStackRunHeldPitch so without the vibrato;
// SawStacks runs of 64 samples of all eight voices side by side, as the engine renders them.
// Items are voice samples.
// <saws>/<pulse>/<wide>/<extras>: wide 1 is the wide build where the CPU has it, 0 the
// baseline build; extras 1 adds the sub and the noise.
#include "bench_support.h"
#include "engine/math/oscillator_math.h"
#include "engine/saw/saw_stack.h"
#include "engine/math/sine_table.h"
#include "common/wide_build.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

using namespace zembrik::dsp;

constexpr double kRate = 96000.0;
constexpr int kVoices = 8;
constexpr int kSamples = 128; // one 64-sample host block
const int kChord[kVoices] = {48, 55, 60, 64, 67, 71, 74, 79};

// The chord's voices, their inputs at rest and the vibrato, set up from the benchmark's arguments.
struct Chord {
    explicit Chord(const benchmark::State& state)
        : settings(sawStackSettings(static_cast<int>(state.range(0)), kRate, 2)), bend(static_cast<size_t>(kRate / 5.0))
    {
        zembrik::bench::flushDenormalsToZero();
        const bool pulse = state.range(1) != 0;
        wideBuildAllowed = state.range(2) != 0;
        const bool extras = state.range(3) != 0;
        for (auto& voice : voices)
            for (int j = 0; j < kSawStackSize; ++j) {
                voice.sawPhase[j] = fraction31(rng);
                voice.walk[j] = 2.0f * fraction31(rng) - 1.0f;
            }
        for (int v = 0; v < kVoices; ++v) {
            pitchHz[v] = 440.0 * std::exp2((kChord[v] - 69) / 12.0);
            in[v].detuneCents = 24.0f;
            in[v].pulse = pulse ? 0.35f : 0.0f;
            in[v].sub = extras ? 0.4f : 0.0f;
            in[v].noise = extras ? 0.05f : 0.0f;
        }
        // A 5 Hz vibrato of a few cents, looked up so that the loop times the stack alone.
        const double cycle = static_cast<double>(bend.size());
        for (size_t n = 0; n < bend.size(); ++n)
            bend[n] = 1.0 + 0.003 * std::sin(6.283185307179586 * static_cast<double>(n) / cycle);
    }

    void finish(benchmark::State& state) const
    {
        wideBuildAllowed = true;
        state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kSamples * kVoices);
        state.counters["ns_per_call"] = benchmark::Counter(static_cast<double>(state.iterations()) * kSamples * kVoices,
                                                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    }

    static inline const SawTables tables = buildSawTables();
    static inline const SineTable sine = buildSineTable();
    const SawStackSettings settings;
    VoiceOscillatorState voices[kVoices];
    Rng rng{12345};
    VoiceOscillatorInputs in[kVoices];
    double pitchHz[kVoices] = {};
    std::vector<double> bend;
};

void sawStackArgs(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"saws", "pulse", "wide", "extras"})
        ->Args({9, 1, 1, 1})
        ->Args({9, 1, 0, 1})
        ->Args({9, 1, 1, 0})
        ->Args({9, 0, 1, 0})
        ->Args({5, 1, 1, 0})
        ->Args({1, 1, 1, 0});
}

void BM_SawStack(benchmark::State& state)
{
    Chord chord(state);
    size_t at = 0;
    for (auto _ : state) {
        float sum = 0.0f;
        for (int n = 0; n < kSamples; ++n) {
            at = at + 1 < chord.bend.size() ? at + 1 : 0;
            for (int v = 0; v < kVoices; ++v) {
                VoiceOscillatorInputs& in = chord.in[v];
                in.frequencyHz = chord.pitchHz[v] * chord.bend[at];
                if (in.noise > kNoiseGate)
                    in.noiseDraw = drawNoise(chord.rng);
                const StereoSample s = renderSawStack(chord.voices[v], chord.tables, chord.sine, chord.settings, in);
                sum += s.left + s.right;
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    chord.finish(state);
}
BENCHMARK(BM_SawStack)->Apply(sawStackArgs);

// Runs of 64 samples of one voice, the voices in turn; without the vibrato the pitch holds
// over each run.
void renderRuns(benchmark::State& state, bool vibrato)
{
    Chord chord(state);
    constexpr int kRun = 64;
    VoiceOscillatorInputs in[kRun];
    StereoSample out[kRun];
    size_t at = 0;
    for (auto _ : state) {
        float sum = 0.0f;
        for (int start = 0; start < kSamples; start += kRun) {
            const size_t from = at;
            for (int v = 0; v < kVoices; ++v) {
                at = from;
                for (int n = 0; n < kRun; ++n) {
                    at = at + 1 < chord.bend.size() ? at + 1 : 0;
                    in[n] = chord.in[v];
                    in[n].frequencyHz = chord.pitchHz[v] * (vibrato ? chord.bend[at] : 1.0);
                    if (in[n].noise > kNoiseGate)
                        in[n].noiseDraw = drawNoise(chord.rng);
                }
                renderSawStackRun(chord.voices[v], chord.tables, chord.sine, chord.settings, in, kRun, out);
                for (int n = 0; n < kRun; ++n)
                    sum += out[n].left + out[n].right;
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    chord.finish(state);
}

void BM_SawStackRun(benchmark::State& state)
{
    renderRuns(state, true);
}
BENCHMARK(BM_SawStackRun)->Apply(sawStackArgs);

void BM_SawStackRunHeldPitch(benchmark::State& state)
{
    renderRuns(state, false);
}
BENCHMARK(BM_SawStackRunHeldPitch)->ArgNames({"saws", "pulse", "wide", "extras"})->Args({9, 1, 1, 0});

void BM_SawStacks(benchmark::State& state)
{
    Chord chord(state);
    constexpr int kRun = 64;
    static VoiceOscillatorInputs in[kVoices][kRun];
    StereoLanes out[kRun];
    OscillatorLane voices[kVoices];
    for (int v = 0; v < kVoices; ++v)
        voices[v] = {&chord.voices[v], in[v], kRun};
    size_t at = 0;
    for (auto _ : state) {
        float sum = 0.0f;
        for (int start = 0; start < kSamples; start += kRun) {
            for (int n = 0; n < kRun; ++n) {
                at = at + 1 < chord.bend.size() ? at + 1 : 0;
                for (int v = 0; v < kVoices; ++v) {
                    in[v][n] = chord.in[v];
                    in[v][n].frequencyHz = chord.pitchHz[v] * chord.bend[at];
                    if (in[v][n].noise > kNoiseGate)
                        in[v][n].noiseDraw = drawNoise(chord.rng);
                }
            }
            renderSawStacks(voices, kVoices, chord.tables, chord.sine, chord.settings, kRun, out);
            for (int n = 0; n < kRun; ++n)
                sum += out[n].left[0] + out[n].right[kVoices - 1];
        }
        benchmark::DoNotOptimize(sum);
    }
    chord.finish(state);
}
BENCHMARK(BM_SawStacks)->Apply(sawStackArgs);

} // namespace
