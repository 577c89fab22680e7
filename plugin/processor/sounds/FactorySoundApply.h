// Bringing a factory sound into the instrument: its oscillator settings and tables whenever
// "sound" changes, and also its main values when the player loads it.
#pragma once

#include "processor/OscTables.h"
#include "processor/parameters/ParameterTree.h"
#include "processor/sounds/SoundLoad.h"
#include "zembrik_dsp.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace zembrik2 {

class Zembrik2Processor;

// Sets the parameter "osc" + (oscillator + 1) + suffix to a plain value, kept to its range,
// notifying the host; an unknown id is skipped.
void setOscParam(juce::AudioProcessorValueTreeState& parameters, int oscillator, const juce::String& suffix, float value);

// Sets oscillators 1 and 2 and their tables from sound index (clamped into the catalogue) and
// switches oscillator 3 off, installing the tables into the engine and tables. Does nothing
// when index is the sound soundLoad applied last.
void applySoundOscillators(ParameterTree& parameters, Engine* engine, OscTables& tables, SoundLoad& soundLoad,
                           int index);

// Selects sound index (wrapped into the catalogue) and applies all of it: the engine as the
// sound source, the oscillators, and the 15 main values.
void loadFactorySound(Zembrik2Processor& processor, int index);

} // namespace zembrik2
