// Spectral morph: reshapes a cycle's spectrum in place before the cycle is rebuilt from it,
// on the audio thread, for every wavetable cycle the engine builds.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zembrik::dsp {

// The "Morph" parameter's choices, in order.
enum MorphMode : int {
    morphOff = 0,
    morphLowPass = 1,
    morphHighPass = 2,
    morphFormScale = 3,
    morphStretch = 4,
    morphSmear = 5,
    morphRandomAmps = 6,
    morphDisperse = 7,
};

// Applies morph `mode` at `amount` (0..1) to the spectrum in place (the layout of fft.h).
// Harmonics 1..1024 change; DC only in Form Scale and Stretch, which clear it.
//
// Nothing happens when length < 2050, for Off or an unknown mode, or when the amount is not
// above 0.0005 or is not finite. `seed` picks the pattern of Random Amps and Disperse: the
// same seed always gives the same pattern. `scratch` is the caller's working memory of at
// least 2050 floats, reused between calls; what it holds on entry does not matter.
// Allocates nothing and takes no lock.
void morph_spectrum(float* spectrum, std::size_t length, int mode, float amount, uint32_t seed,
                    float* scratch);

} // namespace zembrik::dsp
