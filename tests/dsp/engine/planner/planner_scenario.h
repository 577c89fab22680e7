// Drives the chord planner the way the engine does, for scenario tests: note calls, then
// the internal-rate loop, at 48 kHz without oversampling. The voices render as in the
// engine: released voices end when their envelope has faded.
#pragma once

#include "zembrik_dsp.h"
#include "zembrik_dsp_defaults.h"

#include "engine/engine_handle.h"
#include "engine/planner/planner.h"
#include "engine/render.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <memory>

namespace zembrik::test {

class PlannerScenario {
public:
    static constexpr double rate = 48000.0;

    PlannerScenario() : handle_(engine_new()), engine(*handle_)
    {
        engine_prepare(handle_.get(), rate, 64, 1);
        params = dsp::defaultEngineParams();
        params.glide = 0.5f;
        params.glideCurve = 0.5f;
        params.glideCascade = 0.0f;
        params.move = dsp::kMoveNormal;
        params.moveTime = 2.0f;
        params.velocityAmount = 1.0f;
        params.hostedBendLimit = 0.0f;
        params.progressionPlaying = 0;
    }

    void press(std::initializer_list<int> notes, float velocity = 100.0f / 127.0f)
    {
        for (int note : notes)
            engine_note_on(handle_.get(), note, velocity);
    }

    void release(std::initializer_list<int> notes)
    {
        for (int note : notes)
            engine_note_off(handle_.get(), note);
    }

    // In pieces no longer than the engine's scratch buffers.
    void runSamples(size_t n)
    {
        const size_t piece = engine.output.scratchLeft.size();
        for (size_t done = 0; done < n; done += piece)
            dsp::renderInternal(engine, params, std::min(piece, n - done), 1.0f, dsp::UiRingWriter{});
    }

    void runSeconds(double seconds) { runSamples(static_cast<size_t>(std::lround(seconds * rate))); }

    // Runs exactly until the chord window opened or restarted by the last note event has
    // closed and planned the chord. The planning sample itself only runs the plan step, so
    // that a test sees the voices as the planner left them, before they render.
    void plan()
    {
        runUntilPlan();
        planNow();
    }

    // The two halves of plan(): every sample before the planning one, then its plan step.
    void runUntilPlan() { runSamples(static_cast<size_t>(engine.chord.windowLength)); }
    void planNow() { dsp::stepChordWindow(dsp::plannerPieces(engine)); }

    ::Engine* handle() const { return handle_.get(); }
    dsp::Voice& voice(int v) { return dsp::voiceAt(engine.voices, v); }
    float pitch(int v) const { return dsp::glideValue(dsp::voiceAt(engine.voices, v).glide); }

private:
    struct Deleter {
        void operator()(::Engine* e) const { engine_free(e); }
    };
    std::unique_ptr<::Engine, Deleter> handle_;

public:
    dsp::Engine& engine;
    EngineParams params;
};

} // namespace zembrik::test
