// The processor's three oscillator tables: installing a key, re-installing the stored keys,
// and the tables every new instrument starts with.
#include "processor/Zembrik2Processor.h"

#include "processor/OscWaves.h"
#include "processor/sounds/FactorySoundApply.h"
#include "wavetables/OscillatorTables.h"

namespace zembrik2 {

bool Zembrik2Processor::setOscWave(int oscillator, const juce::String& key)
{
    return installOscWave(oscTables, engine, parameters, oscillator, key);
}

void Zembrik2Processor::reloadOscWaves()
{
    reinstallOscWaves(oscTables, engine, parameters);
}

void Zembrik2Processor::installStartingTables()
{
    for (int oscillator = 0; oscillator < OscTables::count; ++oscillator)
        setOscWave(oscillator, wt::defaultTableKey);
    const auto* sound = parameters.getRawParameterValue("sound");
    applySoundOscillators(parameters, engine, oscTables, soundLoad,
                          sound != nullptr ? static_cast<int>(sound->load()) : 0);
}

} // namespace zembrik2
