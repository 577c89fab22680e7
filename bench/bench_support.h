// What the engine benchmarks share: the denormal switch audio hosts use, factory tables in the
// flat form engine_set_wavetable takes, and the wavetable oscillators of the full patch.
#pragma once

#include "wt/fft.h"
#include "zembrik_dsp.h"

#include <algorithm>
#include <vector>

#if defined(__SSE__) || defined(_M_X64)
#include <xmmintrin.h>
#endif

namespace zembrik::bench {

// Denormal intermediates in decaying filters cost a hundred times more on x86; audio hosts
// switch them off, and so do the benchmarks.
inline void flushDenormalsToZero()
{
#if defined(__SSE__) || defined(_M_X64)
    _mm_setcsr(_mm_getcsr() | 0x8040); // flush to zero (bit 15), denormals are zero (bit 6)
#endif
}

// The full patch's three wavetable oscillators: eight unison members each, each with its own
// warp and morph, the third an octave up, the second on the direct route.
inline void setFullPatchOscillators(EngineParams& params)
{
    const int warps[3] = {1, 3, 5};
    const int morphs[3] = {1, 3, 6};
    for (int k = 0; k < 3; ++k) {
        OscParams& osc = params.osc[k];
        osc.on = 1;
        osc.frame = 0.3f + 0.2f * static_cast<float>(k);
        osc.level = 0.7f;
        osc.unison = 8;
        osc.detune = 0.2f;
        osc.blend = 0.6f;
        osc.stereo = 0.8f;
        osc.warp = warps[k];
        osc.warpAmt = 0.4f;
        osc.morph = morphs[k];
        osc.morphAmt = 0.3f;
        osc.semi = k == 2 ? 12.0f : 0.0f;
        osc.route = k == 1 ? 1 : 0;
    }
}

// A factory table in the flat form engine_set_wavetable takes, spectra included.
struct FlatTable {
    std::vector<float> frames, spectra, positions;
    int count = 0;
};

inline FlatTable factoryTable(const char* name)
{
    FlatTable table;
    RawWavetable* raw = wavetable_factory(name);
    if (raw == nullptr)
        return table;
    table.count = wavetable_frame_count(raw);
    zembrik::dsp::CycleFft fft;
    table.frames.resize(static_cast<size_t>(table.count) * zembrik::dsp::kCycleLength);
    table.spectra.resize(static_cast<size_t>(table.count) * zembrik::dsp::kSpectrumFloats);
    for (int f = 0; f < table.count; ++f) {
        float* frame = &table.frames[static_cast<size_t>(f) * zembrik::dsp::kCycleLength];
        std::copy_n(wavetable_frame(raw, f), zembrik::dsp::kCycleLength, frame);
        zembrik::dsp::fft_forward(fft, frame, &table.spectra[static_cast<size_t>(f) * zembrik::dsp::kSpectrumFloats]);
        table.positions.push_back(table.count > 1 ? static_cast<float>(f) / static_cast<float>(table.count - 1) : 0.0f);
    }
    wavetable_free(raw);
    return table;
}

} // namespace zembrik::bench
