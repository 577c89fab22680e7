#include "planner.h"

namespace zembrik::dsp {

void stepChordWindow(Engine& engine)
{
    if (engine.chordCountdown >= 0) {
        --engine.chordCountdown;
        if (engine.chordCountdown < 0)
            planChord(engine);
    }
    if (engine.samplesSinceBurst < (1 << 30))
        ++engine.samplesSinceBurst;
    ++engine.sampleClock;
}

void planChord(Engine& engine)
{
    // Voice assignment is not built yet: a closed window leaves the voices as they are.
    (void)engine;
}

} // namespace zembrik::dsp
