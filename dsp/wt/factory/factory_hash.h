// Fixed integer hashes of a harmonic number and a seed: the only source of "randomness" in
// the factory tables and the spectral morph's random modes, so that both are the same on
// every call and every machine.
#pragma once

#include <cstdint>

namespace zembrik::dsp {

// Harmonic k (1-based) under seed s to a float in [0, 1].
float hash_unit(uint32_t k, uint32_t s);

// Harmonic k under seed s to a float in [-1, 1).
float hash_signed(uint32_t k, uint32_t s);

} // namespace zembrik::dsp
