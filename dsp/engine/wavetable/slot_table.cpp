/*
 * Copies `count` back-to-back pieces of a flat float array into separate vectors; `flat` must hold
 * count × pieceLength floats.
 */
#include "engine/wavetable/slot_table.h"

namespace zembrik::dsp {

std::vector<std::vector<float>> splitIntoPieces(const float* flat, size_t count, size_t pieceLength)
{
    std::vector<std::vector<float>> pieces;
    pieces.reserve(count);
    for (size_t i = 0; i < count; ++i)
        pieces.emplace_back(flat + i * pieceLength, flat + (i + 1) * pieceLength);
    return pieces;
}

} // namespace zembrik::dsp
