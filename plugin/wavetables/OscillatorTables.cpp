/*
 * Turns a table key into a built, cached table, and copies a built table into an engine slot.
 * obtainTable looks in the library's cache first. On a miss it builds a factory table for keys
 * starting with "factory:" and a file table for any other key, both through makeWavetable, and
 * caches any result under the key exactly as given. installInEngine flattens the per-frame vectors
 * into two contiguous buffers, frame after frame, and hands them to the engine.
 */
#include "wavetables/OscillatorTables.h"

#include "wavetables/FactoryTableCatalogue.h"
#include "wavetables/TableFiles.h"

namespace zembrik2::wt {

namespace {

WavetablePtr buildFactoryTable(const juce::String& key)
{
    // Everything after the first ":" is the catalogue name, so "factory:SHAPES" gives "SHAPES".
    // That name picks both the group and the table's key.
    const juce::String name = key.fromFirstOccurrenceOf(":", false, false);
    return makeWavetable(wavetable_factory(name.toRawUTF8()), factoryTableGroup(name), factoryKeyPrefix + name);
}

// Only absolute paths are looked at: a relative or foreign path from an old state would
// otherwise be resolved against whatever the working folder happens to be.
WavetablePtr buildFileTable(WavetableLibrary& library, const juce::String& path)
{
    if (!path.startsWithChar('/') || !hasTableExtension(path) || !isRegularFile(path))
        return {};
    const juce::File file(path);

    // A path that no list entry carries, such as one restored from saved state, lands in the user
    // group; a listed path takes its entry's group. Calling entries() here runs the first scan if
    // none has run yet.
    juce::String group = "YOUR TABLES";
    for (const WaveEntry& entry : library.entries()) {
        if (entry.key == path) {
            group = entry.group;
            break;
        }
    }
    const juce::String fullPath = file.getFullPathName();
    // The table's key is the full path as juce reports it, while the cache stores the table under
    // the key obtainTable was given.
    return makeWavetable(wavetable_load_file(fullPath.toRawUTF8(), nullptr), group, fullPath);
}

} // namespace

WavetablePtr obtainTable(WavetableLibrary& library, const juce::String& key)
{
    if (WavetablePtr cached = library.cachedTable(key))
        return cached;
    WavetablePtr table = key.startsWith(factoryKeyPrefix) ? buildFactoryTable(key) : buildFileTable(library, key);
    if (table != nullptr)
        library.cacheTable(key, table);
    return table;
}

void installInEngine(Engine* engine, int slot, const Wavetable* table)
{
    // count comes from frames alone; the next check ties spectra and positions to it, so the
    // copies below never index past either vector.
    const size_t count = table != nullptr ? table->frames.size() : 0;
    if (count == 0 || table->spectra.size() != count || table->framePositions.size() != count) {
        engine_set_wavetable(engine, slot, nullptr, nullptr, nullptr, 0);
        return;
    }
    // The buffers are zero-filled, so a short frame or spectrum is padded with zeros and a long
    // one is cut. For example, 3 frames give 6144 floats here, with frame i starting at i*2048.
    std::vector<float> frames(count * frameLength, 0.0f);
    std::vector<float> spectra(count * spectrumLength, 0.0f);
    for (size_t i = 0; i < count; ++i) {
        const std::vector<float>& frame = table->frames[i];
        const std::vector<float>& spectrum = table->spectra[i];
        std::copy_n(frame.begin(), std::min<size_t>(frame.size(), frameLength), frames.begin() + static_cast<std::ptrdiff_t>(i * frameLength));
        std::copy_n(spectrum.begin(), std::min<size_t>(spectrum.size(), spectrumLength),
                    spectra.begin() + static_cast<std::ptrdiff_t>(i * spectrumLength));
    }
    engine_set_wavetable(engine, slot, frames.data(), spectra.data(), table->framePositions.data(), static_cast<int>(count));
}

} // namespace zembrik2::wt
