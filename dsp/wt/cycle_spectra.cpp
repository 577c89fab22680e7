// The flat wrapper around the forward cycle transform, so that the processor side builds its
// tables' spectra with the same transform the engine inverts.
#include "zembrik_dsp.h"

#include "wt/fft.h"

#include <algorithm>
#include <new>

extern "C" {

void cycle_spectra(const float* cycles, int count, float* spectra)
{
    using namespace zembrik::dsp;
    if (cycles == nullptr || spectra == nullptr || count <= 0)
        return;
    try {
        CycleFft fft;
        for (int i = 0; i < count; ++i)
            fft_forward(fft, cycles + static_cast<size_t>(i) * kCycleLength,
                        spectra + static_cast<size_t>(i) * kSpectrumFloats);
    } catch (const std::bad_alloc&) {
        // No transform could be planned: report silence rather than stale memory.
        std::fill(spectra, spectra + static_cast<size_t>(count) * kSpectrumFloats, 0.0f);
    }
}

} // extern "C"
