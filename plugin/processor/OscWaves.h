// Installing the oscillators' tables: into the engine, which plays them, into OscTables, which
// the editor reads, and their keys into the parameter state, which a saved state keeps.
#pragma once

#include "processor/OscTables.h"
#include "zembrik_dsp.h"

#include <juce_data_structures/juce_data_structures.h>

namespace zembrik2 {

// Message thread. Installs the table of key into oscillator 0..2 and stores the key in state
// (when state is valid); returns false, changing nothing, when no table can be had.
bool installOscWave(OscTables& tables, Engine* engine, juce::ValueTree& state, int oscillator,
                    const juce::String& key);

// Message thread. Re-installs the keys stored in state, "factory:SHAPES" where one is missing
// or fails.
void reinstallOscWaves(OscTables& tables, Engine* engine, juce::ValueTree& state);

} // namespace zembrik2
