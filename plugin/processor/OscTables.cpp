/*
 * Keeps each oscillator's table behind a spin lock and hands the replaced table back to the
 * caller.
 */
#include "processor/OscTables.h"

#include <mutex>

namespace zembrik2 {

wt::WavetablePtr OscTables::install(int oscillator, wt::WavetablePtr table, const juce::String& key)
{
    const auto index = static_cast<size_t>(oscillator);
    // The key is written outside the lock, since only the message thread touches keys.
    waveKeys[index] = key;
    const std::scoped_lock hold(lock);
    std::swap(tables[index], table);
    return table;
}

wt::WavetablePtr OscTables::table(int oscillator) const
{
    const std::scoped_lock hold(lock);
    return tables[static_cast<size_t>(oscillator)];
}

} // namespace zembrik2
