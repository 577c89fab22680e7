/*
 * Fills each table entry, including the closing one at index 4096, in double before rounding it to
 * float.
 */
#include "engine/math/sine_table.h"

#include "common/math_constants.h"

#include <cmath>

namespace zembrik::dsp {

SineTable buildSineTable()
{
    SineTable table;
    for (size_t i = 0; i <= kSineTableLength; ++i)
        table.samples[i] = static_cast<float>(std::sin(kTwoPi * i / kSineTableLength));
    return table;
}

} // namespace zembrik::dsp
