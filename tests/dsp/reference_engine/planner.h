// The chord planner: when the chord window closes it maps the held notes onto the voices,
// and sets up how each voice travels to its note.
#pragma once

#include "engine.h"

namespace zembrik::dsp {

// One internal sample of the chord window: counts it down and plans the chord in the
// sample in which it reads 0; then advances the burst counter and the sample clock.
// Returns whether it planned.
bool stepChordWindow(Engine& engine);

// Plans the chord of the current note set: a fresh chord, a chord change, or the release
// of every held voice when no note is left. While a note effect is on, the voices are then
// ranked again for it.
void planChord(Engine& engine);

} // namespace zembrik::dsp
