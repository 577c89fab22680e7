// The processor's three oscillator tables: installing a key, re-installing the stored keys,
// and the tables every new instrument starts with.
#include "processor/Zembrik2Processor.h"

#include "processor/sounds/FactorySoundApply.h"
#include "wavetables/OscillatorTables.h"

namespace zembrik2 {

namespace {

juce::Identifier waveProperty(int oscillator) { return "osc" + juce::String(oscillator + 1) + "Wave"; }

} // namespace

bool Zembrik2Processor::setOscWave(int oscillator, const juce::String& key)
{
    if (oscillator < 0 || oscillator >= OscTables::count)
        return false;
    wt::WavetablePtr table = wt::obtainTable(wt::WavetableLibrary::instance(), key);
    if (table == nullptr)
        return false;

    if (parameters.state.isValid())
        parameters.state.setProperty(waveProperty(oscillator), key, nullptr);
    wt::installInEngine(engine, oscillator, table.get());
    oscTables.install(oscillator, std::move(table), key);
    return true;
}

void Zembrik2Processor::reloadOscWaves()
{
    for (int oscillator = 0; oscillator < OscTables::count; ++oscillator) {
        const juce::String key = parameters.state.getProperty(waveProperty(oscillator)).toString();
        if (key.isEmpty() || !setOscWave(oscillator, key))
            setOscWave(oscillator, wt::defaultTableKey);
    }
}

void Zembrik2Processor::installStartingTables()
{
    for (int oscillator = 0; oscillator < OscTables::count; ++oscillator)
        setOscWave(oscillator, wt::defaultTableKey);
    const auto* sound = parameters.getRawParameterValue("sound");
    applySoundOscillators(*this, sound != nullptr ? static_cast<int>(sound->load()) : 0);
}

} // namespace zembrik2
