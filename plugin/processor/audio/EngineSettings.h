#pragma once

#include "zembrik_dsp.h"
#include "processor/parameters/CachedParameters.h"
#include "processor/sounds/FactorySounds.h"

namespace zembrik2 {

// The engine's settings for one block from the parameters and the selected factory sound.
// The clock fields (arpeggiator and song positions and their increments), the source flag,
// the hosted bend limit and the progression flag are left at zero for the caller to fill.
EngineParams engineSettings(const CachedParameters& p, const FactorySound& sound);

// Length of one synced arpeggiator step in beats for an "arpRate" choice.
double arpStepBeats(int arpRate);

} // namespace zembrik2
