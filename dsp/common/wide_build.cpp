#include "common/wide_build.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <cpuid.h>
#endif

namespace zembrik::dsp {

namespace {

// Every Intel core with AVX-512, and AMD's from Zen 5 (family 1Ah) on. Zen 4 splits 512-bit
// work into two halves, and there the AVX-512 builds of the voices' oscillators are slower
// than the wide ones.
bool cpuRunsFullWidth()
{
#if defined(__x86_64__) && defined(__GNUC__)
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (__get_cpuid(0, &eax, &ebx, &ecx, &edx) == 0)
        return false;
    constexpr unsigned intel[3] = {0x756e6547, 0x49656e69, 0x6c65746e}; // "GenuineIntel"
    constexpr unsigned amd[3] = {0x68747541, 0x69746e65, 0x444d4163};   // "AuthenticAMD"
    if (ebx == intel[0] && edx == intel[1] && ecx == intel[2])
        return true;
    if (!(ebx == amd[0] && edx == amd[1] && ecx == amd[2]) || __get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0)
        return false;
    const unsigned family = ((eax >> 8) & 0xf) + ((eax >> 20) & 0xff);
    return family >= 0x1a;
#else
    return false;
#endif
}

// Asked once, when the library loads, never on the audio thread.
const bool kCpuRunsFullWidth = cpuRunsFullWidth();

} // namespace

bool useFullWidthBuild()
{
    return kCpuRunsFullWidth && useWidestBuild();
}

} // namespace zembrik::dsp
