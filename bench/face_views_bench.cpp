// The message thread's work for one 16 ms tick of the running face, view by view, at the
// settings' default scale (0.75) and at 1.0: the editor's polling timer, the tour's own timer
// where it runs, and the paint of exactly what they asked to repaint, as the window would
// paint it. The processor plays for real between the ticks (untimed), so the voices, meters
// and pictures are those of a chord that sounds.
//
// Views: the face at rest (idle), the chord screen, the ENGINE view, the tour's first card
// and its third (whose hole shows the screen live); each by day and by night. The ENGINE view
// also with the chord changing twice a second, so that its pictures never settle. A tick's
// time (the thread's processor time) times 60 is the share of one core the face takes.
#include "processor/Zembrik2Processor.h"
#include "ui/kit/Palette.h"
#include "ui/editor/Zembrik2Editor.h"

#include "face_bench_support.h"
#include "plugin/repaint_recorder.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <ctime>
#include <memory>

namespace {

using zembrik2ui::Zembrik2Editor;

constexpr double sampleRate = 44100.0;
constexpr int blockSize = 128;
constexpr int blocksPerTick = 6; // about 16 ms of audio
constexpr int warmUpTicks = 90;  // the chord glides in, the caches fill, the animations settle
constexpr int measuredTicks = 240; // four seconds of the face

enum View { idle, chord, engine, tour, tourThirdCard, engineChanging };

constexpr int ticksPerChord = 30; // the changing chord's pace

// The calling thread's processor time in seconds: on a busy machine a wall clock would count
// the other processes' share too.
double threadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + 1e-9 * double(now.tv_nsec);
}

using zembrik2ui::testing::RepaintRecorder;

struct Face {
    juce::ScopedJuceInitialiser_GUI juceRunning;
    zembrik2::Zembrik2Processor processor;
    juce::Component window; // stands for the window's content, whose repaints are recorded
    std::unique_ptr<Zembrik2Editor> editor;
    RepaintRecorder* recorder = nullptr;
    juce::Image frame;
    juce::AudioBuffer<float> audio{2, blockSize};
    juce::MidiBuffer midi;
    int ticks = 0;
    bool changing = false;
    int played = 0;

    Face(View view, bool night, float scale)
    {
        zembrik::bench::useTemporaryHome();
        processor.setRateAndBufferSizeDetails(sampleRate, blockSize);
        processor.prepareToPlay(sampleRate, blockSize);
        editor = std::make_unique<Zembrik2Editor>(processor);
        const int width = juce::roundToInt(980.0f * scale), height = juce::roundToInt(770.0f * scale);
        frame = juce::Image(juce::Image::ARGB, width, height, true);
        editor->setSize(width, height);
        editor->setNight(night);
        window.setSize(width, height);
        window.setVisible(true);
        window.addAndMakeVisible(*editor);
        auto owned = std::make_unique<RepaintRecorder>(window);
        recorder = owned.get();
        window.setCachedComponentImage(owned.release());

        if (view != idle)
            processor.link.padRequest.store(2);
        if (view == engine || view == engineChanging)
            editor->widgets().engineButton.onClick();
        changing = view == engineChanging;
        if (view == tour || view == tourThirdCard) {
            play();
            editor->timerCallback(); // the chord is on the face before the tour takes its picture
            editor->showTour(true);
            if (view == tourThirdCard)
                editor->widgets().helpOverlay.moveStep(2);
        }
        for (int i = 0; i < warmUpTicks; ++i) {
            if (i == warmUpTicks / 2) { // the tour's animations have run their course
                editor->widgets().helpOverlay.cardProgress = 1.0f;
                editor->widgets().helpOverlay.transitionProgress = 1.0f;
            }
            play();
            tick();
        }
    }

    ~Face()
    {
        window.setCachedComponentImage(nullptr);
        window.removeAllChildren();
        editor.reset();
        processor.releaseResources();
    }

    // What the audio thread does in 16 ms.
    void play()
    {
        if (changing && ++played % ticksPerChord == 0)
            processor.link.padRequest.store(played / ticksPerChord % 2 == 0 ? 2 : 5);
        for (int b = 0; b < blocksPerTick; ++b) {
            midi.clear();
            processor.processBlock(audio, midi);
        }
    }

    // One tick on the message thread: the timers, then the paint of what they made dirty.
    void tick()
    {
        editor->timerCallback();
        if (auto& overlay = editor->widgets().helpOverlay; overlay.isVisible() && ++ticks % 2 == 0) {
            // 33 ms once the tour has settled. Its glow moves on by 33 ms of its clock between
            // its ticks, as on screen, however much faster than that these ticks run.
            overlay.pulseSeconds = juce::Time::getMillisecondCounterHiRes() / 1000.0 - 0.033;
            overlay.timerCallback();
        }
        auto dirty = recorder->dirty;
        recorder->dirty.clear();
        dirty.clipTo(editor->getLocalBounds());
        if (dirty.isEmpty())
            return;
        juce::Graphics g(frame);
        g.reduceClipRegion(dirty);
        editor->paintEntireComponent(g, true);
    }
};

void faceTick(benchmark::State& state)
{
    const auto view = static_cast<View>(state.range(0));
    const bool night = state.range(1) != 0;
    const int percent = static_cast<int>(state.range(2));
    Face face(view, night, static_cast<float>(percent) / 100.0f);
    for (auto _ : state) {
        face.play();
        const double start = threadSeconds();
        face.tick();
        state.SetIterationTime(threadSeconds() - start);
    }
    static const char* const names[] = {"idle", "chord", "engine", "tour", "tour card 3", "engine, chord changing"};
    state.SetLabel(std::string(names[view]) + (night ? ", night" : ", day") + ", scale "
                   + std::to_string(percent / 100) + "." + std::to_string(percent % 100));
}

} // namespace

BENCHMARK(faceTick)
    ->ArgsProduct({{idle, chord, engine, tour, tourThirdCard, engineChanging}, {0, 1}, {75, 100}})
    ->ArgNames({"view", "night", "scale"})
    ->UseManualTime()
    ->Iterations(measuredTicks)
    ->Unit(benchmark::kMicrosecond);
