// The editor's work per frame: the greying of the controls that runs on every 16 ms tick,
// and one full paint of the face (plate, children, readout) at the display scales 0.75 and
// 1.5, by day.
#include "processor/Zembrik2Processor.h"
#include "ui/kit/Palette.h"
#include "ui/editor/Zembrik2Editor.h"

#include "face_bench_support.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>


namespace {

void updateEnablement(benchmark::State& bench)
{
    const juce::ScopedJuceInitialiser_GUI juceRunning;
    zembrik::bench::useTemporaryHome();
    zembrik2::Zembrik2Processor processor;
    zembrik2ui::Zembrik2Editor editor(processor);
    editor.updateEnablement();
    for (auto _ : bench)
        editor.updateEnablement();
}

void editorPaint(benchmark::State& bench)
{
    const juce::ScopedJuceInitialiser_GUI juceRunning;
    zembrik::bench::useTemporaryHome();
    zembrik2ui::setNightFlag(false);
    zembrik2::Zembrik2Processor processor;
    zembrik2ui::Zembrik2Editor editor(processor);
    const int width = (int) bench.range(0);
    editor.setSize(width, juce::roundToInt((float) width * 770.0f / 980.0f));

    juce::Image frame(juce::Image::RGB, editor.getWidth(), editor.getHeight(), false);
    auto paintOnce = [&] {
        juce::Graphics g(frame);
        editor.paintEntireComponent(g, false);
    };
    paintOnce(); // draws the face images into the process's cache, as the first frame does
    for (auto _ : bench) {
        paintOnce();
        benchmark::ClobberMemory();
    }
    bench.SetLabel(std::to_string(width) + " px wide");
}

} // namespace

BENCHMARK(updateEnablement)->Unit(benchmark::kMicrosecond);
BENCHMARK(editorPaint)->Arg(735)->Arg(1470)->Unit(benchmark::kMillisecond);
