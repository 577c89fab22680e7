// ".vitaltable" documents: JSON descriptions of a table (groups of sources and modifiers
// animated by keyframes) rendered into 33 frames, one every 8 units of the 0..256 axis.
#pragma once

#include "wt/table_load.h"

#include <cstdint>
#include <span>
#include <string>

namespace zembrik::dsp {

inline constexpr int kVitalFrameCount = 33;

// Renders the document, named by its "name" or else by stem. Gives malformed for text that is
// not one JSON object (or nests deeper than kMaxJsonDepth), and for more than 64 groups,
// 256 components, 1024 keyframes in a component or 4096 "points" values in a keyframe.
// Frames are not normalised.
TableLoad read_vital_table(std::span<const std::uint8_t> bytes, std::string stem);

} // namespace zembrik::dsp
