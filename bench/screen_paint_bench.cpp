// One paint of the chord screen with eight voices gliding across each other (trails,
// ribbons, second marks, crossing stars, sparks and the recognised chord name), by day and
// by night, at the display scales 0.75 and 1.5. The face repaints at 60 frames a second.
#include "ui/editor/ChordNames.h"
#include "ui/kit/FaceLayout.h"
#include "ui/kit/Palette.h"
#include "ui/screen/Screen.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <algorithm>
#include <cmath>

namespace {

using zembrik2ui::ScreenState;

// Eight voices that hold a chord, glide across each other to the next one in the middle of
// the history and hold again; voice 0 carries a wide ribbon.
void seedGlidingVoices(ScreenState& state)
{
    state.newestColumn = 211;
    state.columnCount = 5000;
    for (int v = 0; v < ScreenState::voices; ++v) {
        const auto voice = static_cast<size_t>(v);
        const float from = 55.0f + 4.0f * float(v);
        const float to = 80.0f - 3.0f * float(v);
        for (int i = 0; i < ScreenState::columns; ++i) {
            const float t = std::clamp((float(i) / float(ScreenState::columns - 1) - 0.3f) / 0.4f, 0.0f, 1.0f);
            const auto column = static_cast<size_t>(state.columnAt(i));
            state.pitchHistory[voice][column] = from + (to - from) * t * t * (3.0f - 2.0f * t);
            state.levelHistory[voice][column] = 0.6f + 0.05f * float(v);
            state.valueHistory[voice][column] = v == 0 ? 2.0f : 0.3f;
            state.stateHistory[voice][column] = 1;
        }
    }
    for (int n = 0; n < 24; ++n)
        state.sparks.push_back({300.0f + 8.0f * float(n), 100.0f + 3.0f * float(n), 0.0f, 0.0f,
                                1.0f - float(n) / 24.0f, 2.0f, 0xFFFF6FA8u});
}

void screenPaint(benchmark::State& bench)
{
    // Scoped to the call, as in the other face benchmarks: a static one would shut JUCE down
    // after the exit handlers have already destroyed the list of what JUCE deletes then.
    const juce::ScopedJuceInitialiser_GUI juceRunning;

    const float scale = float(bench.range(0)) / 100.0f;
    const bool night = bench.range(1) != 0;
    zembrik2ui::setNightFlag(night);

    zembrik2ui::Screen screen;
    screen.setBounds(zembrik2ui::layout::screen.toNearestInt());
    seedGlidingVoices(screen.state);
    screen.state.statusText = "CPU 3.2 %  PEAK 7 %   44.1 KHZ / 512   LAT 1.5 MS";
    const std::vector<int> stepNotes{57, 60, 64, 67, 71, 74, 76, 79};
    screen.chordText = [&stepNotes] { return zembrik2ui::recogniseChord(stepNotes); };

    juce::Image frame(juce::Image::ARGB, juce::roundToInt(float(screen.getWidth()) * scale),
                      juce::roundToInt(float(screen.getHeight()) * scale), true);
    auto paintOnce = [&] {
        juce::Graphics g(frame);
        g.addTransform(juce::AffineTransform::scale(scale));
        screen.paint(g);
    };
    paintOnce(); // builds the cached backdrops, as the first frame does

    for (auto _ : bench) {
        screen.state.lastRecordTime += 1.0 / 60.0; // the ribbons shimmer from frame to frame
        paintOnce();
        benchmark::ClobberMemory();
    }
    bench.SetLabel(juce::String(scale, 2).toStdString() + (night ? " night" : " day"));
}

} // namespace

BENCHMARK(screenPaint)->ArgsProduct({{75, 150}, {0, 1}})->Unit(benchmark::kMillisecond);
