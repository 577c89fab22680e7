// Checks the built-in effects apply to the control values their callers hand them.
#pragma once

#include <cmath>

namespace zembrik::dsp {

// Replaces a held control value with a caller's argument only when the argument is finite.
// A NaN or infinite control would otherwise stick in the smoothed state or hang a read loop.
inline void takeIfFinite(float& held, float argument)
{
    if (std::isfinite(argument))
        held = argument;
}

} // namespace zembrik::dsp
