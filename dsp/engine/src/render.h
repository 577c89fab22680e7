// The renderer: runs the planner and the eight voices over one block at the internal rate,
// adding their sum into the engine's scratch buffers and writing the voice snapshots.
#pragma once

#include "engine.h"

namespace zembrik::dsp {

void renderInternal(Engine& engine, const EngineParams& block, size_t internalSamples, float driftScale,
                    const UiRingWriter& ring);

} // namespace zembrik::dsp
