// The builds of the DSP library's hot loops (common/wide_build.h) that a test can ask for, and
// whether this CPU runs them. A test that makes its checks in each build makes them in those
// this CPU runs and then ends as skipped, naming the others, rather than passing on a build it
// never ran.
#pragma once

#include "common/wide_build.h"

#include <gtest/gtest.h>

#include <string>

namespace zembrik::test {

enum class BuildPath {
    wide,       // the wide build (x86-64-v3)
    widest,     // the wide build with its AVX-512 steps (x86-64-v4)
    eightVoice, // the voices' oscillators eight at a time, in the AVX-512 build
};

// Why this CPU does not run the build; null where it does. Reads useFullWidthBuild(), so it is
// asked while the tests allow every build.
inline const char* whyNotRunHere(BuildPath build)
{
    using namespace zembrik::dsp;
    const char* noWide = "the wide build: this CPU lacks part of x86-64-v3";
    const char* noWidest = "the AVX-512 build: this CPU lacks part of x86-64-v4";
    switch (build) {
    case BuildPath::wide:
        return cpuRunsWideBuild() ? nullptr : noWide;
    case BuildPath::widest:
        return cpuRunsWidestBuild() ? nullptr : noWidest;
    case BuildPath::eightVoice:
        if (!cpuRunsWidestBuild())
            return noWidest;
        return useFullWidthBuild() ? nullptr
                                   : "the eight-voice AVX-512 build: this CPU runs 512-bit work at half width, "
                                     "where the voices stay on the wide build";
    }
    return nullptr;
}

// The builds a test asked for that this CPU does not run.
class UncheckedBuilds {
public:
    // Whether this CPU runs the build; where it does not, the build is noted for the skip.
    bool runHere(BuildPath build)
    {
        const char* why = whyNotRunHere(build);
        if (why != nullptr && reasons_.find(why) == std::string::npos)
            reasons_ += (reasons_.empty() ? "" : "; ") + std::string(why);
        return why == nullptr;
    }

    // Called last: ends the test as skipped if a build it asked for went unchecked (a failure
    // in the builds that did run still fails it).
    void skipIfAny() const
    {
        if (!reasons_.empty())
            GTEST_SKIP() << "not checked here: " << reasons_;
    }

private:
    std::string reasons_;
};

} // namespace zembrik::test
