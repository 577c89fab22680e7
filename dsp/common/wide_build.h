// The hottest oscillator loops are compiled twice: for baseline x86-64 and for x86-64-v3
// (AVX2 and its companions), which a CPU may or may not have; the caller picks one per call
// with useWideBuild().
// Both builds run the same operations in the same order. The voices' loops fuse multiplies
// and adds in the wide build, so its samples differ from the baseline's by rounding alone;
// the cents that set a pitch are rounded alike in both (unfused), so their phases stay
// together. The wide build is faster.
#pragma once

#include <atomic>

namespace zembrik::dsp {

#if defined(__x86_64__) && defined(__GNUC__)
// The feature levels the wide and widest builds are compiled for, and the levels a CPU must
// report to run them: the compiler may use any instruction of its level in such a build (the
// saw stacks hold BMI2 shifts, for one), so a CPU that has AVX2 but lacks another feature of
// the level must stay on the narrower build. GCC's runtime reports a level only where the
// CPU has each of its features and the OS saves the vector registers the level uses.
#define ZEMBRIK_WIDE_LEVEL "x86-64-v3"
#define ZEMBRIK_WIDEST_LEVEL "x86-64-v4"
#define ZEMBRIK_WIDE_BUILD __attribute__((target("arch=" ZEMBRIK_WIDE_LEVEL)))
#define ZEMBRIK_WIDEST_BUILD __attribute__((target("arch=" ZEMBRIK_WIDEST_LEVEL)))
#else
#define ZEMBRIK_WIDE_BUILD
#define ZEMBRIK_WIDEST_BUILD
#endif

// Cleared by tests that check the baseline build on a CPU that has the wider one.
inline std::atomic<bool> wideBuildAllowed{true};
// Cleared by tests that check the wide build without its AVX-512 steps.
inline std::atomic<bool> widestBuildAllowed{true};

// Whether this CPU has the whole level of the wide build, whatever the tests allow. Cheap:
// reads a word the runtime filled in at start-up.
inline bool cpuRunsWideBuild()
{
#if defined(__x86_64__) && defined(__GNUC__)
    return __builtin_cpu_supports(ZEMBRIK_WIDE_LEVEL);
#else
    return false;
#endif
}

// Whether this CPU has the whole level of the widest (AVX-512) build, which holds the wide one's.
inline bool cpuRunsWidestBuild()
{
#if defined(__x86_64__) && defined(__GNUC__)
    return __builtin_cpu_supports(ZEMBRIK_WIDEST_LEVEL);
#else
    return false;
#endif
}

// Whether the wide build runs (this CPU has it and it is allowed).
inline bool useWideBuild()
{
    return wideBuildAllowed.load(std::memory_order_relaxed) && cpuRunsWideBuild();
}

// Whether the wide build may hand its longest elementwise steps to an AVX-512 build, sixteen
// lanes at a time, on this CPU.
inline bool useWidestBuild()
{
    return widestBuildAllowed.load(std::memory_order_relaxed) && cpuRunsWidestBuild();
}

// Whether this CPU has the AVX-512 build (useWidestBuild) and runs 512-bit work at full width,
// as fast per instruction as 256-bit work.
bool useFullWidthBuild();

// Whether the oscillators of a call of voiceTotal voices go to their AVX-512 builds, a group
// of eight voices: only for more than four voices (fewer would fill one wide group of four)
// where the CPU runs 512-bit work at full width.
inline bool useEightVoiceBuild(int voiceTotal)
{
    return useWideBuild() && voiceTotal > 4 && useFullWidthBuild();
}

} // namespace zembrik::dsp
