// A table as the processor side holds it: frames cleaned and scaled, one spectrum per frame
// and the frames' positions, shared between the library's cache and the oscillators.
#pragma once

#include "zembrik_dsp.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

namespace zembrik2::wt {

inline constexpr int frameLength = 2048;     // samples per frame
inline constexpr int spectrumLength = 2050;  // floats per spectrum: bins 0..1024 as (re, im)

struct Wavetable {
    juce::String name;   // as the DSP library reports it, at most 511 bytes of UTF-8
    juce::String group;  // the group of the list entry it came from
    juce::String key;    // "factory:" + name, or the file's full path
    std::vector<std::vector<float>> frames;   // n frames of frameLength samples
    std::vector<std::vector<float>> spectra;  // n spectra of spectrumLength floats
    std::vector<float> framePositions;        // n positions from 0 to 1
};

// Shared by the library's cache and the oscillators; a table is never changed once built.
using WavetablePtr = std::shared_ptr<Wavetable>;

// Builds a table from raw, which it frees: at least one frame, each frame without DC and
// with non-finite samples zeroed, all frames scaled to a common peak of 1 unless silent.
// Returns nothing for a null handle.
WavetablePtr makeWavetable(RawWavetable* raw, const juce::String& group, const juce::String& key);

} // namespace zembrik2::wt
