// Pitches in semitones on the MIDI note scale (60.0 = middle C) and their frequencies.
#pragma once

#include "exp2_series.h"

namespace zembrik::dsp {

// Equal temperament against A4: 440 Hz at note 69.
inline constexpr double kReferenceHz = 440.0;
inline constexpr double kReferenceNote = 69.0;

// The frequency in hertz of a pitch in semitones.
inline double pitchToHz(double semitones)
{
    return kReferenceHz * exp2Series((semitones - kReferenceNote) / 12.0);
}

} // namespace zembrik::dsp
