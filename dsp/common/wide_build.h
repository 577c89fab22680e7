// The hottest oscillator loops are compiled twice: for baseline x86-64 and for x86-64-v3
// (AVX2), which a CPU may or may not have; the caller picks one per call with useWideBuild().
// Both builds run the same operations in the same order. The voices' loops fuse multiplies
// and adds in the wide build, so its samples differ from the baseline's by rounding alone;
// the cents that set a pitch are rounded alike in both (unfused), so their phases stay
// together. The wide build is faster.
#pragma once

#include <atomic>

namespace zembrik::dsp {

#if defined(__x86_64__) && defined(__GNUC__)
#define ZEMBRIK_WIDE_BUILD __attribute__((target("arch=x86-64-v3")))
#define ZEMBRIK_WIDEST_BUILD __attribute__((target("arch=x86-64-v4")))
#else
#define ZEMBRIK_WIDE_BUILD
#define ZEMBRIK_WIDEST_BUILD
#endif

// Cleared by tests that check the baseline build on a CPU that has the wider one.
inline std::atomic<bool> wideBuildAllowed{true};
// Cleared by tests that check the wide build without its AVX-512 steps.
inline std::atomic<bool> widestBuildAllowed{true};

// Whether this CPU runs the wide build (and it is allowed). Cheap: reads a word the runtime
// filled in at start-up.
inline bool useWideBuild()
{
#if defined(__x86_64__) && defined(__GNUC__)
    return wideBuildAllowed.load(std::memory_order_relaxed) && __builtin_cpu_supports("avx2") &&
           __builtin_cpu_supports("fma");
#else
    return false;
#endif
}

// Whether the wide build may hand its longest elementwise steps to an AVX-512 build
// (x86-64-v4), sixteen lanes at a time, on this CPU.
inline bool useWidestBuild()
{
#if defined(__x86_64__) && defined(__GNUC__)
    return widestBuildAllowed.load(std::memory_order_relaxed) && __builtin_cpu_supports("avx512f") &&
           __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512cd") &&
           __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512vl");
#else
    return false;
#endif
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
