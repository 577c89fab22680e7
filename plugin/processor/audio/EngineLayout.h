// Whether the engine library and this side agree on the records that cross its flat interface.
#pragma once

#include <cstdint>

namespace zembrik2 {

// True when the four sizes engine_layout_info reports (EngineParams, OscParams, UiRingRecord,
// EngineMeters, in that order) are the sizes this side was built with. The processor renders
// the engine only then: a library built with another layout would read and write its records
// out of place.
bool engineLayoutMatches(const uint32_t (&reported)[4]);

} // namespace zembrik2
