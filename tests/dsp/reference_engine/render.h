// The renderer: runs the planner and the eight voices over one block at the internal rate,
// adding their sum into the engine's scratch buffers, writing a voice snapshot into the UI
// ring once per millisecond and the meters at the end.
#pragma once

#include "engine.h"

namespace zembrik::dsp {

// internalSamples must not exceed the length of the scratch buffers.
void renderInternal(Engine& engine, const EngineParams& block, size_t internalSamples, float driftScale,
                    const UiRingWriter& ring);

} // namespace zembrik::dsp
