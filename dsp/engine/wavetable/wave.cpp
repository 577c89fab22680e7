#include "engine/wavetable/wave.h"

#include "wt/morph.h"

#include <algorithm>

namespace zembrik::dsp {

void buildCycle(CycleBuilder& builder, float* output, std::size_t outputLength, const SlotTable& table,
                float position, int morphMode, float morphAmount, int harmonicLimit, uint32_t seed)
{
    if (output == nullptr || outputLength < static_cast<std::size_t>(kGuardedCycleLength))
        return;
    // Positions and spectra come in equal numbers from an install; should they ever differ,
    // only frames that have both can be chosen.
    const std::size_t frameCount = std::min(table.spectra.size(), table.positions.size());
    if (frameCount == 0)
        return;
    const FramePosition at = frame_position(table.positions.data(), static_cast<int>(frameCount), position);
    const std::vector<float>& a = table.spectra[static_cast<std::size_t>(at.lo)];
    const std::vector<float>& b = table.spectra[static_cast<std::size_t>(at.hi)];
    if (a.size() < static_cast<std::size_t>(kSpectrumFloats) || b.size() < static_cast<std::size_t>(kSpectrumFloats))
        return;

    // Blend harmonics 1..h only: DC and everything above the limit stay empty.
    float* spectrum = builder.spectrum.data();
    const int h = std::clamp(harmonicLimit, 0, kSpectrumBins - 1);
    std::fill(spectrum, spectrum + kSpectrumFloats, 0.0f);
    const std::size_t end = static_cast<std::size_t>(2 * h + 2);
    for (std::size_t i = 2; i < end; ++i)
        spectrum[i] = a[i] + (b[i] - a[i]) * at.frac;

    morph_spectrum(spectrum, kSpectrumFloats, morphMode, morphAmount, seed, builder.morphScratch.data());
    // The morph may have moved energy above the limit.
    std::fill(spectrum + 2 * h + 2, spectrum + kSpectrumFloats, 0.0f);

    fft_inverse(builder.fft, spectrum, output);
    output[kCycleLength] = output[0];
}

} // namespace zembrik::dsp
