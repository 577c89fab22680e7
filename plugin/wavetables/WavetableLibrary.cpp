/*
 * Keeps the process-wide list of choosable tables and a small cache of built tables, both guarded
 * by one lock. buildList appends factory entries, then the user's "Wavetables" folder, then the
 * Serum and Vital folders, then any extra folders; scanFolder sorts each folder's run of entries.
 * rescan builds the list without the lock and swaps it in under it, and entries() runs the first
 * scan on demand. The cache maps keys to shared pointers and is emptied whole at its limit.
 */
#include "wavetables/WavetableLibrary.h"

#include "wavetables/FactoryTableCatalogue.h"
#include "wavetables/TableFiles.h"
#include "wavetables/UserDataFolder.h"

#include <algorithm>

namespace zembrik2::wt {

namespace {

const juce::String userGroup = "YOUR TABLES";
const juce::String computerGroup = "ON THIS COMPUTER";
const char* const serumSystemPresets = "/Library/Audio/Presets/Xfer Records";

struct LabelledFolder {
    juce::File folder;
    juce::String label;
};

// The documents folder counts only when it is not already the home folder's "Documents"
// (or inside it): those roots are looked at anyway, and nothing should be listed twice.
bool documentsOutsideHomeDocuments(const LibraryFolders& folders)
{
    const juce::File homeDocuments = folders.home.getChildFile("Documents");
    // For example, with home "/home/a" and documents "/home/a/Documents/Work", the documents
    // folder lies inside home's Documents, so this returns false.
    return folders.documents != homeDocuments && !folders.documents.isAChildOf(homeDocuments);
}

// Table folders of Serum installations: "Tables" and "Wavetables" in every "Serum*"
// sub-folder of the roots (the system's and the user's "Xfer Records" presets, then "Xfer" in
// the documents), labelled "SERUM 2" when the sub-folder's name holds a 2.
void addSerumFolders(std::vector<LabelledFolder>& out, const LibraryFolders& folders)
{
    // Entries are appended, so this root order (system presets, user presets, a distinct documents
    // "Xfer", home Documents "Xfer") sets the order of found folders.
    std::vector<juce::File> roots{juce::File(serumSystemPresets),
                                  folders.home.getChildFile("Library/Audio/Presets/Xfer Records")};
    if (documentsOutsideHomeDocuments(folders))
        roots.push_back(folders.documents.getChildFile("Xfer"));
    roots.push_back(folders.home.getChildFile("Documents").getChildFile("Xfer"));

    for (const juce::File& root : roots) {
        if (!root.isDirectory())
            continue;
        for (const juce::File& sub : root.findChildFiles(juce::File::findDirectories, false)) {
            const juce::String name = sub.getFileName();
            // The prefix match ignores case, so "serum" and "SerumPresets" both count.
            if (!name.startsWithIgnoreCase("Serum"))
                continue;
            // Any '2' anywhere in the name counts, so "Serum2", "Serum 2" and "Serum Backup 2" all
            // give "SERUM 2".
            const juce::String label = name.containsChar('2') ? "SERUM 2" : "SERUM";
            for (const char* child : {"Tables", "Wavetables"})
                if (sub.getChildFile(child).isDirectory())
                    out.push_back({sub.getChildFile(child), label});
        }
    }
}

// Vital's "Wavetables" folders, one in each sub-folder (one per bank) of its roots.
void addVitalFolders(std::vector<LabelledFolder>& out, const LibraryFolders& folders)
{
    std::vector<juce::File> roots{folders.home.getChildFile("Music").getChildFile("Vital"),
                                  folders.home.getChildFile("Documents").getChildFile("Vital")};
    if (documentsOutsideHomeDocuments(folders))
        roots.push_back(folders.documents.getChildFile("Vital"));

    for (const juce::File& root : roots) {
        if (!root.isDirectory())
            continue;
        for (const juce::File& sub : root.findChildFiles(juce::File::findDirectories, false))
            if (sub.getChildFile("Wavetables").isDirectory())
                out.push_back({sub.getChildFile("Wavetables"), "VITAL"});
    }
}

} // namespace

LibraryFolders LibraryFolders::ofThisUser()
{
    return {userDataFolder(), juce::File::getSpecialLocation(juce::File::userHomeDirectory),
            juce::File::getSpecialLocation(juce::File::userDocumentsDirectory)};
}

WavetableLibrary& WavetableLibrary::instance()
{
    static WavetableLibrary library;
    return library;
}

WavetableLibrary::WavetableLibrary(LibraryFolders folders) : fixedFolders(std::move(folders)) {}

std::vector<WaveEntry> WavetableLibrary::entries()
{
    // rescan takes the same lock again. juce::CriticalSection is re-entrant, so the first scan
    // runs with the lock held rather than deadlocking.
    const juce::ScopedLock hold(lock);
    if (!scanned)
        rescan({});
    return entryList;
}

void WavetableLibrary::rescan(const std::vector<juce::File>& extraFolders)
{
    // The list is built before locking, so cache lookups from other threads are not held up by a
    // later scan; only the swap happens under the lock.
    std::vector<WaveEntry> list = buildList(extraFolders);
    const juce::ScopedLock hold(lock);
    entryList = std::move(list);
    scanned = true;
}

std::vector<WaveEntry> WavetableLibrary::buildList(const std::vector<juce::File>& extraFolders) const
{
    // Without fixed folders, the user's folders are looked up again at each build, so changes to
    // HOME or the XDG settings take effect at the next rescan.
    const LibraryFolders folders = fixedFolders.value_or(LibraryFolders::ofThisUser());
    std::vector<WaveEntry> list;
    for (const juce::String& name : factoryTableNames())
        list.push_back({name, factoryTableGroup(name), {}, "factory:" + name});

    const juce::File userTables = folders.userData.getChildFile("Wavetables");
    userTables.createDirectory();  // may fail on a read-only location; the scan goes on
    scanFolder(list, userTables, userGroup, userTables, {});

    std::vector<LabelledFolder> found;
    addSerumFolders(found, folders);
    addVitalFolders(found, folders);
    for (const LabelledFolder& f : found)
        scanFolder(list, f.folder, computerGroup, f.folder, f.label);

    for (const juce::File& extra : extraFolders)
        if (extra.isDirectory())
            scanFolder(list, extra, computerGroup, extra, extra.getFileName().toUpperCase());
    return list;
}

void WavetableLibrary::scanFolder(std::vector<WaveEntry>& out, const juce::File& folder, const juce::String& group,
                                  const juce::File& root, const juce::String& labelPrefix)
{
    // first marks where this folder's entries begin, so the sort below reorders only them and
    // leaves earlier runs in place.
    const size_t first = out.size();
    for (const juce::File& file : findTableFiles(folder)) {
        if (file.getFileName().startsWithChar('.'))
            continue;
        const juce::File parent = file.getParentDirectory();
        // The sub-folder path below root has "/" turned into spaces and is capitalised:
        // "root/Basic/Saws/x.wav" gives "BASIC SAWS". Files directly in root get an empty
        // sub-folder.
        const juce::String subfolder = parent == root ? juce::String()
                                                      : parent.getRelativePathFrom(root).replaceCharacter('/', ' ').toUpperCase();
        juce::String label = labelPrefix;
        if (labelPrefix.isEmpty())
            label = subfolder;
        else if (subfolder.isNotEmpty())
            label << "  " << subfolder;
        out.push_back({file.getFileNameWithoutExtension(), group, label, file.getFullPathName()});
    }
    // Folder labels compare case-sensitively and names ignore case. stable_sort keeps scan order
    // for entries equal on both keys, such as "Saw" and "saw" in one folder.
    std::stable_sort(out.begin() + static_cast<std::ptrdiff_t>(first), out.end(),
                     [](const WaveEntry& a, const WaveEntry& b) {
                         if (const int byFolder = a.folder.compare(b.folder))
                             return byFolder < 0;
                         return a.name.compareIgnoreCase(b.name) < 0;
                     });
}

WavetablePtr WavetableLibrary::cachedTable(const juce::String& key)
{
    const juce::ScopedLock hold(lock);
    const auto found = cache.find(key);
    // A missing key gives null; nothing is built here.
    return found != cache.end() ? found->second : nullptr;
}

void WavetableLibrary::cacheTable(const juce::String& key, WavetablePtr table)
{
    const juce::ScopedLock hold(lock);
    // At the limit every table is dropped at once: with 25 stored, storing another clears them all
    // and leaves 1. Storing under a key already present also clears first when full. Tables still
    // held elsewhere stay alive through their shared pointers.
    if (cache.size() >= cacheLimit)
        cache.clear();
    cache[key] = std::move(table);
}

size_t WavetableLibrary::cachedTableCount()
{
    const juce::ScopedLock hold(lock);
    return cache.size();
}

} // namespace zembrik2::wt
