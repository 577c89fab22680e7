// Writing a file whole or not at all. JUCE's FileOutputStream takes a write that stored only
// part of its bytes (a full disk, a file-size limit) for a whole one, and JUCE's own "write a
// temporary, then move it over the target" would then replace a good file with a cut one.
#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

namespace zembrik2 {

// Replaces target with exactly these bytes: they go to a new hidden file beside it (a name no
// reader of the folder lists), every write and the flush to the disk are checked, and only
// then is that file renamed over target. On failure target is left as it was, the new file is
// removed, and the result holds the system's reason.
juce::Result writeWholeFile(const juce::File& target, const void* data, size_t size);

} // namespace zembrik2
