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

// pitchToHz of count pitches, two at a time with the same steps and so the same results.
inline void pitchesToHz(const float* semitones, double* hz, int count)
{
    int k = 0;
    for (; k + 1 < count; k += 2) {
        const Double2 x = (Double2{semitones[k], semitones[k + 1]} - kReferenceNote) / 12.0;
        if (x[0] > -1000.0 && x[0] < 1000.0 && x[1] > -1000.0 && x[1] < 1000.0) {
            const Double2 pair = kReferenceHz * exp2InRange<Double2, Int64x2>(x);
            hz[k] = pair[0];
            hz[k + 1] = pair[1];
        } else {
            hz[k] = pitchToHz(semitones[k]);
            hz[k + 1] = pitchToHz(semitones[k + 1]);
        }
    }
    for (; k < count; ++k)
        hz[k] = pitchToHz(semitones[k]);
}

} // namespace zembrik::dsp
