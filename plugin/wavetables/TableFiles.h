// Which files count as table files, and finding them under a folder.
#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace zembrik2::wt {

// How far a folder scan goes: folder levels below the scanned folder, and directory entries
// looked at in all. A folder tree that is too deep or too big is listed in part.
inline constexpr int maxScanDepth = 16;
inline constexpr int maxScanEntries = 100000;

// True for names ending in ".wav" or ".vitaltable", in any case.
bool hasTableExtension(const juce::String& fileName);

// True when path names a regular file, following links: folders, pipes and devices are not
// table files, and opening a pipe would block the caller.
bool isRegularFile(const juce::String& path);

// The regular table files under folder, recursively, hidden ones and those in hidden folders
// included; a folder reached again through a link is not entered twice, so links that loop end the walk instead of repeating it.
std::vector<juce::File> findTableFiles(const juce::File& folder);

} // namespace zembrik2::wt
