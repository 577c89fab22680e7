#include "processor/OscWaves.h"

#include "wavetables/OscillatorTables.h"

namespace zembrik2 {

namespace {

juce::Identifier waveProperty(int oscillator) { return "osc" + juce::String(oscillator + 1) + "Wave"; }

} // namespace

bool installOscWave(OscTables& tables, Engine* engine, juce::ValueTree& state, int oscillator,
                    const juce::String& key)
{
    if (oscillator < 0 || oscillator >= OscTables::count)
        return false;
    wt::WavetablePtr table = wt::obtainTable(wt::WavetableLibrary::instance(), key);
    if (table == nullptr)
        return false;

    if (state.isValid())
        state.setProperty(waveProperty(oscillator), key, nullptr);
    wt::installInEngine(engine, oscillator, table.get());
    tables.install(oscillator, std::move(table), key);
    return true;
}

void reinstallOscWaves(OscTables& tables, Engine* engine, juce::ValueTree& state)
{
    for (int oscillator = 0; oscillator < OscTables::count; ++oscillator) {
        const juce::String key = state.getProperty(waveProperty(oscillator)).toString();
        if (key.isEmpty() || !installOscWave(tables, engine, state, oscillator, key))
            installOscWave(tables, engine, state, oscillator, wt::defaultTableKey);
    }
}

} // namespace zembrik2
