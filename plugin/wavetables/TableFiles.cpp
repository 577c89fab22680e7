/*
 * Decides which files count as table files and walks a folder tree to collect them. findTableFiles
 * starts one TableFileWalk at depth 0. The walk lists a folder's entries before entering its
 * sub-folders, and it remembers canonical paths so that a folder reached twice through links is
 * skipped. One entry budget is shared across the whole tree.
 */
#include "wavetables/TableFiles.h"

#include <filesystem>
#include <set>

namespace zembrik2::wt {

namespace fs = std::filesystem;

namespace {

fs::path toPath(const juce::String& path) { return fs::path(path.toStdString()); }

juce::File toFile(const fs::path& path) { return juce::File(juce::String::fromUTF8(path.c_str())); }

class TableFileWalk {
public:
    std::vector<juce::File> found;

    void enter(const fs::path& folder, int depth)
    {
        std::error_code error;
        // The canonical path resolves links, so two routes to one folder compare equal; a folder
        // that cannot be resolved is skipped.
        const fs::path real = fs::canonical(folder, error);
        if (error || !entered.insert(real).second)
            return;

        std::vector<fs::path> subfolders;
        fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, error);
        for (; !error && it != fs::directory_iterator(); it.increment(error)) {
            // The budget counts every entry looked at, files and folders alike. Once it reaches
            // zero, this folder and every folder entered after it stop at their first entry.
            if (entriesLeft-- <= 0)
                return;
            const fs::path& path = it->path();
            const std::string name = path.filename().string();
            std::error_code typeError;
            // typeError is not examined: an entry whose type cannot be read counts as neither
            // folder nor file and is skipped.
            if (it->is_directory(typeError)) {
                // depth counts levels below the start folder. With maxScanDepth 16, files at depth
                // 16 are listed but the sub-folders there are not entered.
                if (depth < maxScanDepth)
                    subfolders.push_back(path);
            } else if (it->is_regular_file(typeError) && hasTableExtension(juce::String::fromUTF8(name.c_str()))) {
                found.push_back(toFile(path));
            }
        }
        for (const fs::path& subfolder : subfolders)
            enter(subfolder, depth + 1);
    }

private:
    std::set<fs::path> entered;  // real paths of the folders already walked
    int entriesLeft = maxScanEntries;
};

} // namespace

bool hasTableExtension(const juce::String& fileName)
{
    return fileName.endsWithIgnoreCase(".wav") || fileName.endsWithIgnoreCase(".vitaltable");
}

bool isRegularFile(const juce::String& path)
{
    if (path.isEmpty())
        return false;
    std::error_code error;
    return fs::is_regular_file(toPath(path), error);
}

std::vector<juce::File> findTableFiles(const juce::File& folder)
{
    TableFileWalk walk;
    // An empty full path yields an empty list without touching the file system.
    if (folder.getFullPathName().isNotEmpty())
        walk.enter(toPath(folder.getFullPathName()), 0);
    return std::move(walk.found);
}

} // namespace zembrik2::wt
