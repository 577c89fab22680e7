/*
 * Builds a parameter's id and display name from its row, prefixing an oscillator's rows with its
 * number: row "Level" of oscillator 2 gives "osc2Level" and "OSC 2 Level".
 */
#include "processor/parameters/ParameterTable.h"

namespace zembrik2 {

juce::String parameterIdAt(int index)
{
    const ParameterEntry entry = parameterAt(index);
    if (entry.oscillator == 0)
        return entry.row.id;
    return "osc" + juce::String(entry.oscillator) + entry.row.id;
}

juce::String parameterNameAt(int index)
{
    const ParameterEntry entry = parameterAt(index);
    if (entry.oscillator == 0)
        return entry.row.name;
    return "OSC " + juce::String(entry.oscillator) + " " + entry.row.name;
}

} // namespace zembrik2
