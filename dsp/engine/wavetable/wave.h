// Wavetable cycles: the one 2048-sample cycle a voice's wavetable oscillator plays, built
// from the installed table's spectra. Working in the spectral domain gives smooth positions
// between frames (neighbouring frames' complex bins are blended), the spectral morph, and
// band limiting (every harmonic above the voice's limit is removed) in one pass.
#pragma once

#include "wt/fft.h"
#include "engine/wavetable/slot_table.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace zembrik::dsp {

// A built cycle: 2048 samples and a guard sample equal to sample 0.
inline constexpr int kGuardedCycleLength = kCycleLength + 1;

// The engine's cycle builder, made with the engine and used only on the audio thread. It
// keeps nothing between builds: every build overwrites both scratches completely.
struct CycleBuilder {
    CycleFft fft;
    std::array<float, kSpectrumFloats> spectrum{};     // the blended, morphed, cut spectrum
    std::array<float, kSpectrumFloats> morphScratch{}; // working memory of the morph
};

// Builds the cycle of `table` at frame position `position` (0..1; NaN counts as 0) into
// output[0..2049): the complex blend of the two neighbouring frames' spectra, morphed by
// `morphMode` (0 Off, 1..7) at `morphAmount` with the pattern of `seed`, cut to harmonics
// 1..`harmonicLimit` (clamped to 0..1024; DC is always dropped, 0 gives silence), turned back
// into samples, with output[2048] = output[0].
//
// When the table has no spectra, a spectrum holds fewer than 2050 floats or the output fewer
// than 2049, the output is left as it was. Allocates nothing and takes no lock.
void buildCycle(CycleBuilder& builder, float* output, std::size_t outputLength, const SlotTable& table,
                float position, int morphMode, float morphAmount, int harmonicLimit, uint32_t seed);

} // namespace zembrik::dsp
