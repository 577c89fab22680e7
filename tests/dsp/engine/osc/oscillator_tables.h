// The engine's saw and sine tables for the oscillator tests, built once per test program.
#pragma once

#include "engine/saw/saw.h"
#include "engine/math/sine_table.h"

namespace zembrik::test {

inline const zembrik::dsp::SawTables& sawTables()
{
    static const zembrik::dsp::SawTables built = zembrik::dsp::buildSawTables();
    return built;
}

inline const zembrik::dsp::SineTable& sineTable()
{
    static const zembrik::dsp::SineTable built = zembrik::dsp::buildSineTable();
    return built;
}

} // namespace zembrik::test
