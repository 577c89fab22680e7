// The 3-D wave view's cost per picture: making one frame (from the model of the built-in
// engine, and captured from the output for a hosted instrument) and painting the view with
// 44 sounding frames, by day (with the glass) and by night.
#include "processor/Zembrik2Processor.h"
#include "ui/kit/FaceLayout.h"
#include "ui/kit/Palette.h"
#include "ui/panels/EngineView.h"

#include <juce_events/juce_events.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>

namespace {

using zembrik2::Zembrik2Processor;
using zembrik2ui::EngineView;

void setPlain(Zembrik2Processor& processor, const char* id, float value)
{
    auto* p = processor.parameters.getParameter(id);
    p->setValueNotifyingHost(p->convertTo0to1(value));
}

// A processor at 48 kHz with one voice at 110 Hz and a sawtooth-ish scope, as the audio
// thread would leave them.
struct Scene {
    juce::ScopedJuceInitialiser_GUI juce;
    Zembrik2Processor processor;
    EngineView view{processor};

    Scene(int sound, bool hosted)
    {
        processor.setRateAndBufferSizeDetails(48000.0, 512);
        processor.prepareToPlay(48000.0, 512);
        setPlain(processor, "sound", static_cast<float>(sound));
        setPlain(processor, "source", hosted ? 1.0f : 0.0f);
        // Two wavetable oscillators on, for the wavetable sound's model.
        setPlain(processor, "osc1On", 1.0f);
        setPlain(processor, "osc2On", 1.0f);
        processor.readouts.uiMeters.voicePitch[0] = 45.0f;
        processor.readouts.uiMeters.voiceLevel[0] = 0.7f;
        processor.readouts.uiMeters.voiceCutoff[0] = 3000.0f;
        for (size_t i = 0; i < processor.readouts.voiceScope.size(); ++i) {
            const double t = std::fmod(110.0 * static_cast<double>(i) / 48000.0, 1.0);
            processor.readouts.voiceScope[i] = static_cast<float>(0.5 * std::sin(2.0 * std::numbers::pi * t) + 0.3 * (t - 0.5));
        }
        view.setBounds(zembrik2ui::layout::screen.toNearestInt());
    }
};

void frame(benchmark::State& state, int sound, bool hosted)
{
    Scene scene(sound, hosted);
    for (auto _ : state) {
        zembrik2ui::produceEngineFrame(scene.view);
        benchmark::DoNotOptimize(scene.view.frames.back().raw.data());
    }
}

void BM_FrameSawModel(benchmark::State& state) { frame(state, 0, false); }
void BM_FramePhaseModulationModel(benchmark::State& state) { frame(state, 10, false); }
void BM_FrameVowelModel(benchmark::State& state) { frame(state, 14, false); }
void BM_FrameWavetableModel(benchmark::State& state) { frame(state, 18, false); }
void BM_FrameCaptured(benchmark::State& state) { frame(state, 0, true); }

void BM_Paint(benchmark::State& state)
{
    const bool night = state.range(0) != 0;
    Scene scene(0, false);
    zembrik2ui::setNightFlag(night);
    for (size_t i = 0; i < zembrik2ui::framesKept; ++i)
        zembrik2ui::produceEngineFrame(scene.view);
    juce::Image image(juce::Image::ARGB, scene.view.getWidth(), scene.view.getHeight(), true);
    for (auto _ : state) {
        juce::Graphics g(image);
        scene.view.paint(g);
    }
    zembrik2ui::setNightFlag(false);
}

} // namespace

BENCHMARK(BM_FrameSawModel);
BENCHMARK(BM_FramePhaseModulationModel);
BENCHMARK(BM_FrameVowelModel);
BENCHMARK(BM_FrameWavetableModel);
BENCHMARK(BM_FrameCaptured);
BENCHMARK(BM_Paint)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
