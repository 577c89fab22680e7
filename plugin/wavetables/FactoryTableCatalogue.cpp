/*
 * Builds the factory table name list from factoryTableRows and looks up the group of a name in the
 * same rows.
 */
#include "wavetables/FactoryTableCatalogue.h"

namespace zembrik2::wt {

const std::vector<juce::String>& factoryTableNames()
{
    // The list is built on the first call in row order and shared afterwards.
    static const std::vector<juce::String> names = [] {
        std::vector<juce::String> list;
        list.reserve(factoryTableRows.size());
        for (const FactoryTableRow& row : factoryTableRows)
            list.emplace_back(row.name);
        return list;
    }();
    return names;
}

juce::String factoryTableGroup(const juce::String& name)
{
    // The search is linear and matches the name exactly, case included.
    for (const FactoryTableRow& row : factoryTableRows)
        if (name == row.name)
            return row.group;
    return "BASIC";
}

} // namespace zembrik2::wt
