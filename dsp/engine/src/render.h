// The renderer: runs the planner and the eight voices over one block at the internal rate,
// adding their sum into the engine's scratch buffers, writing a voice snapshot into the UI
// ring once per millisecond and the meters at the end.
#pragma once

#include "engine.h"

namespace zembrik::dsp {

// Renders into the scratch buffers from sample `first`; first + internalSamples must not
// exceed their length.
void renderInternal(Engine& engine, const EngineParams& block, size_t internalSamples, float driftScale,
                    const UiRingWriter& ring, size_t first = 0);

} // namespace zembrik::dsp
