// What the benchmarks of the face share: a settings folder of their own.
#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>

namespace zembrik::bench {

// The settings file of a first start lands in a folder of its own, not in the user's.
inline void useTemporaryHome()
{
    static const juce::File home = [] {
        auto folder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                          .getChildFile("zembrik-bench-home-" + juce::Uuid().toString());
        folder.createDirectory();
        setenv("HOME", folder.getFullPathName().toRawUTF8(), 1);
        return folder;
    }();
    juce::ignoreUnused(home);
}

} // namespace zembrik::bench
