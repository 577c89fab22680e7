/*
 * Fills the table with kSineTableLength + 1 samples of one sine cycle, the last one at 2π.
 */
#include "sine_table.h"

#include <cmath>
#include <numbers>

namespace zembrik::dsp {

SineTable buildSineTable()
{
    SineTable table;
    for (int i = 0; i <= kSineTableLength; ++i)
        table.samples[i] = static_cast<float>(std::sin(2.0 * std::numbers::pi * i / kSineTableLength));
    return table;
}

} // namespace zembrik::dsp
