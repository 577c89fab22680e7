// The OCTAVE radio: three cells for the octaves -1, 0 and +1. The parameter reaches two
// octaves each way, which stored states and host automation use; an octave beyond the cells
// lights none of them and is written beside the engraved caption instead, so the face never
// shows an octave other than the one playing. The face's own controls stay within the cells.
#pragma once

#include "ui/face/Radio.h"

#include <memory>
#include <vector>

namespace zembrik2ui::face {

inline constexpr int lowestShownOctave = -1;
inline constexpr int highestShownOctave = 1;

// The cell of an octave (in the parameter's units), or -1 for an octave beyond the cells.
int cellForOctave(float octave);

// The octave after a step of n by the face's own controls: within the cells, and from an
// octave beyond them only back towards them.
float steppedOctave(float octave, int n);

// The caption's addition for an octave beyond the cells ("+2"), else empty.
juce::String octaveBeyondCellsText(float octave);

// The radio on the "octave" parameter, with its cells from the lowest octave up.
std::unique_ptr<Radio> makeOctaveRadio(juce::RangedAudioParameter& octave, std::vector<Radio::Cell> cells);

} // namespace zembrik2ui::face
