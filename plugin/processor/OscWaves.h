// Installing the oscillators' tables: into the engine, which plays them, into OscTables, which
// the editor reads, and their keys into the parameter state, which a saved state keeps.
#pragma once

#include "processor/OscTables.h"
#include "processor/parameters/ParameterTree.h"
#include "zembrik_dsp.h"

namespace zembrik2 {

// The property of the parameters' state that keeps the table key of oscillator 0..2
// ("osc1Wave" to "osc3Wave").
juce::Identifier waveProperty(int oscillator);

// Message thread. Installs the table of key into oscillator 0..2 and stores the key in the
// parameters' state (when it is valid); returns false, changing nothing, when no table can be
// had.
bool installOscWave(OscTables& tables, Engine* engine, ParameterTree& parameters, int oscillator,
                    const juce::String& key);

// Message thread. Re-installs the keys stored in the parameters' state, "factory:SHAPES" where
// one is missing or fails.
void reinstallOscWaves(OscTables& tables, Engine* engine, ParameterTree& parameters);

} // namespace zembrik2
