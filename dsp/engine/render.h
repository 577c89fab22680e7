// The renderer: runs the planner and the eight voices over one block at the internal rate,
// adding their sum into the engine's scratch buffers, writing a voice snapshot into the UI
// ring once per millisecond and the meters at the end.
#pragma once

#include "engine/engine.h"
#include "engine/planner/planner.h"
#include "engine/voice/voice_render.h"

namespace zembrik::dsp {

// Renders into the scratch buffers from sample `first`; first + internalSamples must not
// exceed their length.
void renderInternal(Engine& engine, const EngineParams& block, size_t internalSamples, float driftScale,
                    const UiRingWriter& ring, size_t first = 0);

// The engine's pieces the planner works on.
inline PlannerPieces plannerPieces(Engine& engine)
{
    return {engine.chord, engine.voices, engine.ranks, engine.rng, engine.sampleClock, engine.settings};
}

// The engine's pieces the voices' render works on.
inline VoiceRenderPieces voiceRenderPieces(Engine& engine)
{
    return {engine.voices, engine.filterMemo, *engine.wavetableSwitches, *engine.voiceRun, engine.rng,
            engine.display, engine.saw,       engine.sine,                engine.ranks};
}

} // namespace zembrik::dsp
