// Cost of the processor's audio callback with eight voices gliding between two chords and
// chorus, delay and reverb on, per host sample, at 44.1 kHz (engine at twice the rate) and
// 96 kHz, for host blocks of 32 to 1024 samples.
//
// Counters: ns_per_sample is CPU time per host sample (both channels); realtime is seconds
// of audio per second of CPU time on one core.
#include "processor/Zembrik2Processor.h"

#include <benchmark/benchmark.h>

#include <array>

namespace {

constexpr std::array<int, 8> chordA{36, 48, 55, 59, 62, 64, 67, 74};
constexpr std::array<int, 8> chordB{41, 53, 57, 60, 64, 67, 71, 76};

void setPlain(zembrik2::Zembrik2Processor& processor, const char* id, float value)
{
    if (auto* p = processor.parameters.getParameter(id))
        p->setValueNotifyingHost(p->convertTo0to1(value));
}

void processBlock(benchmark::State& state)
{
    const double rate = static_cast<double>(state.range(0));
    const int block = static_cast<int>(state.range(1));

    const juce::ScopedJuceInitialiser_GUI juceRunning; // the parameter tree wants JUCE's message machinery
    zembrik2::Zembrik2Processor processor;
    processor.setRateAndBufferSizeDetails(rate, block);
    processor.prepareToPlay(rate, block);
    setPlain(processor, "glide", 0.5f);
    setPlain(processor, "chorus", 0.5f);
    setPlain(processor, "delayMix", 0.3f);
    setPlain(processor, "space", 0.4f);

    // A chord change every quarter second keeps all eight voices gliding.
    const int changeEvery = static_cast<int>(rate / 4.0);
    juce::AudioBuffer<float> buffer(2, block);
    juce::MidiBuffer midi;
    int untilChange = 0;
    bool onA = false;
    for (auto _ : state) {
        if (untilChange <= 0) {
            const auto& from = onA ? chordA : chordB;
            const auto& to = onA ? chordB : chordA;
            for (const int note : from)
                midi.addEvent(juce::MidiMessage::noteOff(1, note), 0);
            for (const int note : to)
                midi.addEvent(juce::MidiMessage::noteOn(1, note, 0.9f), 0);
            onA = !onA;
            untilChange = changeEvery;
        }
        processor.processBlock(buffer, midi);
        midi.clear();
        untilChange -= block;
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
    }

    const double samples = static_cast<double>(state.iterations()) * block;
    state.counters["ns_per_sample"] = benchmark::Counter(samples * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["realtime"] = benchmark::Counter(samples / rate, benchmark::Counter::kIsRate);
}

BENCHMARK(processBlock)
    ->ArgNames({"rate", "block"})
    ->ArgsProduct({{44100, 96000}, {32, 64, 128, 256, 512, 1024}})
    ->Unit(benchmark::kMicrosecond);

} // namespace
