// The engine's copy of one oscillator table, shared by reference counting between a
// hand-over slot and the engine.
#pragma once

#include "wt/fft.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace zembrik::dsp {

// No table source yields more than 256 frames; larger installs keep their first 256.
constexpr int maxTableFrames = 256;

struct SlotTable {
    std::vector<std::vector<float>> frames;  // each kCycleLength floats
    std::vector<std::vector<float>> spectra; // each kSpectrumFloats floats (the layout of fft.h)
    std::vector<float> positions;            // one per frame
};

// A table as the audio thread holds it, with the install generation that named it.
// Generation 0 never names a table.
struct TableRef {
    std::shared_ptr<const SlotTable> table;
    uint64_t generation = 0;
};

// Splits a flat array of `count` pieces of `pieceLength` floats into a list of pieces.
std::vector<std::vector<float>> splitIntoPieces(const float* flat, size_t count, size_t pieceLength);

} // namespace zembrik::dsp
