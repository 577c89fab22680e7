#pragma once

#include "zembrik_dsp.h"

namespace zembrik2 {

// The delay time in seconds for a "delayTime" choice at a tempo (held within 30..300 BPM).
double delaySeconds(int delayTime, double bpm);

// The reverb's settings for a room size ("spaceSize", 0..1) and a pre-delay in seconds.
ReverbParams reverbSettings(float spaceSize, float preDelay);

} // namespace zembrik2
