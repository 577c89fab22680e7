/*
 * Resolves a table key to a table, records the key in the parameter state, and hands the table to
 * the engine and to OscTables. The engine is given the raw pointer before OscTables takes
 * ownership, while the local pointer still keeps the table alive.
 */
#include "processor/OscWaves.h"

#include "wavetables/OscillatorTables.h"

namespace zembrik2 {

// Oscillator 0 gives "osc1Wave".
juce::Identifier waveProperty(int oscillator) { return "osc" + juce::String(oscillator + 1) + "Wave"; }

bool installOscWave(OscTables& tables, Engine* engine, ParameterTree& parameters, int oscillator,
                    const juce::String& key)
{
    if (oscillator < 0 || oscillator >= OscTables::count)
        return false;
    // Nothing has been changed yet when this fails, so a bad key leaves the oscillator as it was.
    wt::WavetablePtr table = wt::obtainTable(wt::WavetableLibrary::instance(), key);
    if (table == nullptr)
        return false;

    {
        const juce::ScopedLock hold(parameters.treeLock);
        if (parameters.state.isValid())
            parameters.state.setProperty(waveProperty(oscillator), key, nullptr);
    }
    wt::installInEngine(engine, oscillator, table.get());
    tables.install(oscillator, std::move(table), key);
    return true;
}

void reinstallOscWaves(OscTables& tables, Engine* engine, ParameterTree& parameters)
{
    for (int oscillator = 0; oscillator < OscTables::count; ++oscillator) {
        juce::String key;
        {
            const juce::ScopedLock hold(parameters.treeLock);
            key = parameters.state.getProperty(waveProperty(oscillator)).toString();
        }
        // A fallback also rewrites the stored property to the default key, because installOscWave
        // stores whatever key it installs; if even that fails, the oscillator keeps its table.
        if (key.isEmpty() || !installOscWave(tables, engine, parameters, oscillator, key))
            installOscWave(tables, engine, parameters, oscillator, wt::defaultTableKey);
    }
}

} // namespace zembrik2
