// One tick of the editor's polling timer with eight voices gliding: 16 ms of voice records
// drained into the chord screen's history, the pitch range followed, the colour amount and
// the sparks of a filter opening and closing, the status line, the meter and the keyboard
// lights; then the whole tick of a real editor, which adds the pads, the greying, the
// radios and the repaint requests. The timer runs 60 times a second on the message thread.
#include "processor/Zembrik2Processor.h"
#include "ui/screen/ScreenFeed.h"
#include "ui/editor/TimerSteps.h"
#include "ui/editor/Zembrik2Editor.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace {

using namespace zembrik2ui;

constexpr uint32_t ringCapacity = 8192;
constexpr uint32_t recordsPerTick = 16; // one record per millisecond of audio

// Eight voices gliding across each other, two seconds a glide, every record audible and gated.
std::unique_ptr<UiRingRecord[]> glidingRing()
{
    auto ring = std::make_unique<UiRingRecord[]>(ringCapacity);
    for (uint32_t i = 0; i < ringCapacity; ++i) {
        const float phase = 0.5f - 0.5f * std::cos(juce::MathConstants<float>::twoPi * float(i) / 4096.0f);
        for (int v = 0; v < 8; ++v) {
            ring[i].pitch[v] = 55.0f + 4.0f * float(v) + phase * (25.0f - 7.0f * float(v));
            ring[i].level[v] = 0.5f;
            ring[i].detune[v] = 0.3f;
            ring[i].gate[v] = 1.0f;
            ring[i].jumps[v] = 1;
        }
    }
    return ring;
}

void timerTick(benchmark::State& bench)
{
    const bool noteMode = bench.range(0) != 0;
    const auto ring = glidingRing();
    ScreenState screen;
    std::array<float, 128> lights{};
    std::array<float, 8> voiceNotes{};
    float meter = 0.0f;
    uint32_t written = 0;
    int tick = 0;

    for (auto _ : bench) {
        written += recordsPerTick;
        ++tick;
        // The filter sweeps open and shut every two seconds, so sparks fly half the time.
        const float tone = (tick / 60) % 2 == 0 ? 16000.0f : 250.0f;
        for (size_t v = 0; v < 8; ++v)
            voiceNotes[v] = ring[written % ringCapacity].pitch[v];

        meter = meterAfterTick(meter, 0.5f * float(tick % 7) / 7.0f);
        bool repaint = stepColourAndSparks(screen, tone);
        repaint |= stepStatus(screen, 44100.0, 512, 66, 3.2f, 7.0f);
        repaint |= drainVoiceRing(screen, ring.get(), ringCapacity, written, noteMode);
        const auto lit = litNotes(screen, noteMode, voiceNotes, 0x0F0F0F0F0F0F0F0Full, 0x0F0Full << (tick % 8));
        repaint |= stepLights(lights, lit);
        benchmark::DoNotOptimize(repaint);
        benchmark::DoNotOptimize(meter);
    }
    bench.counters["sparks"] = double(screen.sparks.size());
}

BENCHMARK(timerTick)->Arg(0)->Arg(1)->ArgName("noteMode")->Unit(benchmark::kMicrosecond);

void editorTick(benchmark::State& bench)
{
    // JUCE shuts down again before the program's statics go, as the plug-in's hosts do.
    const juce::ScopedJuceInitialiser_GUI juceRunning;
    const auto ring = glidingRing();
    zembrik2::Zembrik2Processor processor;
    zembrik2ui::Zembrik2Editor editor(processor);
    uint32_t written = 0;
    int tick = 0;

    for (auto _ : bench) {
        // What the audio thread publishes in 16 ms: records, peaks, held notes, the playing pad.
        for (uint32_t i = 0; i < recordsPerTick; ++i, ++written)
            processor.readouts.uiRing[written % zembrik2::Readouts::uiRingCapacity] = ring[written % ringCapacity];
        std::atomic_ref<uint32_t>(processor.readouts.uiRingCount).store(written);
        processor.readouts.outputPeak[0].store(0.5f);
        processor.link.heldNoteMask[0].store(0x0F0F0F0Full << (tick % 8));
        processor.link.activePad.store((++tick / 30) % 7);
        editor.timerCallback();
    }
}

BENCHMARK(editorTick)->Unit(benchmark::kMicrosecond);

} // namespace
