/*
 * Checks the four record sizes the engine library reports against this build's own sizes; all four
 * must match.
 */
#include "processor/audio/EngineLayout.h"

#include "zembrik_dsp.h"

namespace zembrik2 {

bool engineLayoutMatches(const uint32_t (&reported)[4])
{
    return reported[0] == sizeof(EngineParams) && reported[1] == sizeof(OscParams)
           && reported[2] == sizeof(UiRingRecord) && reported[3] == sizeof(EngineMeters);
}

} // namespace zembrik2
