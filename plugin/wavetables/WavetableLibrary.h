// The process-wide list of tables a player can choose (factory tables, the user's own
// folder, the Serum and Vital table folders, folders added in the browser) and the cache of
// tables already built.
#pragma once

#include "wavetables/WaveEntry.h"
#include "wavetables/Wavetable.h"

#include <juce_core/juce_core.h>

#include <map>
#include <optional>
#include <vector>

namespace zembrik2::wt {

// The folders a library lists besides the factory tables.
struct LibraryFolders {
    juce::File userData;   // its child "Wavetables" holds the user's own tables
    juce::File home;
    juce::File documents;

    // This user's folders as they are now (they follow HOME and the XDG folder settings).
    static LibraryFolders ofThisUser();
};

class WavetableLibrary {
public:
    // Tables kept built at most; storing one more empties the cache first.
    static constexpr size_t cacheLimit = 25;

    // The one library of the process, made on first use.
    static WavetableLibrary& instance();

    // A library of this user's folders, looked up again at every rescan.
    WavetableLibrary() = default;
    // A library of fixed folders.
    explicit WavetableLibrary(LibraryFolders folders);

    // A copy of the list; the first call scans with no extra folders.
    std::vector<WaveEntry> entries();

    // Rebuilds the list: the factory tables, then the user's tables, then the Serum and
    // Vital folders, then each extra folder that exists. Scans without holding the lock.
    void rescan(const std::vector<juce::File>& extraFolders);

    // Appends the table files under folder, labelled by their sub-folder below root (after
    // labelPrefix), sorted by label and then by name without regard to case. Files whose names
    // begin with "." are left out (such as the "._" companions macOS copies along with a file);
    // those inside hidden folders are listed.
    static void scanFolder(std::vector<WaveEntry>& out, const juce::File& folder, const juce::String& group,
                           const juce::File& root, const juce::String& labelPrefix);

    // The cached table of exactly this key, or nothing.
    WavetablePtr cachedTable(const juce::String& key);
    // Stores a table under key; when the cache is full it is emptied first.
    void cacheTable(const juce::String& key, WavetablePtr table);
    size_t cachedTableCount();

private:
    std::vector<WaveEntry> buildList(const std::vector<juce::File>& extraFolders) const;

    const std::optional<LibraryFolders> fixedFolders{};
    juce::CriticalSection lock;
    std::map<juce::String, WavetablePtr> cache;
    std::vector<WaveEntry> entryList;
    bool scanned = false;

    JUCE_DECLARE_NON_COPYABLE(WavetableLibrary)
};

} // namespace zembrik2::wt
