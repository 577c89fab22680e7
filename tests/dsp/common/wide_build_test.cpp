// The wide and widest builds run exactly where the CPU has every feature of the level they are
// compiled for and the OS saves the vector registers that level uses. A CPU (or a virtual
// machine) may report AVX2 and FMA without BMI2 or another feature of x86-64-v3, which the
// compiler uses freely in the wide build: there the build must not run. The features are read
// here from the CPU's own identification, one by one, apart from the compiler's runtime.
#include "common/wide_build.h"

#include <gtest/gtest.h>

#if defined(__x86_64__) && defined(__GNUC__)
#include <cpuid.h>
#endif

#include <cstdint>
#include <cstdio>
#include <string>

namespace {

using namespace zembrik::dsp;

#if defined(__x86_64__) && defined(__GNUC__)

enum Register { eax, ebx, ecx, edx };

// A feature bit of the CPU's identification: leaf, sub-leaf, register and bit.
struct Feature {
    const char* name;
    unsigned leaf, subleaf;
    Register reg;
    unsigned bit;
};

// The OS has turned XSAVE on, so XCR0 tells which registers it saves.
constexpr Feature kOsXsave = {"osxsave", 1, 0, ecx, 27};

// x86-64-v3, with the features of v2 it builds on.
const Feature kLevel3[] = {
    {"sse3", 1, 0, ecx, 0},     {"ssse3", 1, 0, ecx, 9},     {"fma", 1, 0, ecx, 12},
    {"cx16", 1, 0, ecx, 13},    {"sse4.1", 1, 0, ecx, 19},   {"sse4.2", 1, 0, ecx, 20},
    {"movbe", 1, 0, ecx, 22},   {"popcnt", 1, 0, ecx, 23},   {"xsave", 1, 0, ecx, 26},
    kOsXsave,                   {"avx", 1, 0, ecx, 28},      {"f16c", 1, 0, ecx, 29},
    {"bmi1", 7, 0, ebx, 3},     {"avx2", 7, 0, ebx, 5},      {"bmi2", 7, 0, ebx, 8},
    {"lahf", 0x80000001, 0, ecx, 0}, {"lzcnt", 0x80000001, 0, ecx, 5},
};

// What x86-64-v4 adds.
const Feature kLevel4[] = {
    {"avx512f", 7, 0, ebx, 16},  {"avx512dq", 7, 0, ebx, 17}, {"avx512cd", 7, 0, ebx, 28},
    {"avx512bw", 7, 0, ebx, 30}, {"avx512vl", 7, 0, ebx, 31},
};

// The state components (of XCR0) the OS must save: SSE and AVX registers for v3; for v4 also
// the opmask registers and both halves of the ZMM registers.
constexpr uint64_t kLevel3State = 0x6;
constexpr uint64_t kLevel4State = 0xe6;

bool has(const Feature& f)
{
    unsigned r[4] = {};
    if (__get_cpuid_max(f.leaf & 0x80000000u, nullptr) < f.leaf)
        return false;
    __cpuid_count(f.leaf, f.subleaf, r[eax], r[ebx], r[ecx], r[edx]);
    return ((r[f.reg] >> f.bit) & 1u) != 0;
}

// The features of the list this CPU lacks, by name; empty when it has them all.
template <size_t N>
std::string missing(const Feature (&features)[N])
{
    std::string names;
    for (const Feature& f : features)
        if (!has(f))
            names += std::string(names.empty() ? "" : " ") + f.name;
    return names;
}

// The state components the OS saves (XCR0); none where the OS does not enable XSAVE.
uint64_t savedState()
{
    if (!has(kOsXsave))
        return 0;
    uint32_t low = 0, high = 0;
    asm volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    return (uint64_t{high} << 32) | low;
}

#endif

TEST(WideBuild, RunsWhereTheCpuHasTheWholeLevelItIsCompiledFor)
{
#if defined(__x86_64__) && defined(__GNUC__)
    ASSERT_TRUE(wideBuildAllowed && widestBuildAllowed);
    const uint64_t state = savedState();
    const std::string lacking3 = missing(kLevel3);
    const std::string lacking4 = missing(kLevel4);
    const bool level3 = lacking3.empty() && (state & kLevel3State) == kLevel3State;
    const bool level4 = level3 && lacking4.empty() && (state & kLevel4State) == kLevel4State;
    char saved[32];
    std::snprintf(saved, sizeof saved, "%#llx", static_cast<unsigned long long>(state));
    const std::string seen =
        "lacking [" + lacking3 + "] of v3 and [" + lacking4 + "] of v4; the OS saves state " + saved;
    EXPECT_EQ(useWideBuild(), level3) << seen;
    EXPECT_EQ(useWidestBuild(), level4) << seen;
#else
    GTEST_SKIP() << "the wider builds exist on x86-64 only";
#endif
}

} // namespace
