// The S-curve of fades, glides and pulses.
#pragma once

namespace zembrik::dsp {

// x^3 (10 - 15x + 6x^2): 0 at 0, 1 at 1, flat at both ends.
inline float smootherstep(float x)
{
    return x * x * x * (x * (x * 6.0f - 15.0f) + 10.0f);
}

} // namespace zembrik::dsp
