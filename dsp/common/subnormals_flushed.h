// Subnormal floats flushed to zero for the duration of a block call. State that decays toward
// silence (smoothers heading for zero, filter memories, echoes, envelopes) passes through the
// subnormal range below about 1.2e-38, where each operation takes the processor's slow path,
// and a one-pole decay can stay there for good: an idle engine called without flush-to-zero
// grew several times slower after a released note. The engine and the effects therefore set
// flush-to-zero and denormals-are-zero themselves while a block call runs and give the
// caller's mode back afterwards, whatever the caller set.
#pragma once

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

namespace zembrik::dsp {

#if defined(__x86_64__) || defined(__i386__)

class SubnormalsFlushed {
public:
    // MXCSR: flush-to-zero (results) and denormals-are-zero (inputs).
    static constexpr unsigned kFlushBits = 0x8000u | 0x0040u;

    SubnormalsFlushed() noexcept : saved_(_mm_getcsr())
    {
        if ((saved_ & kFlushBits) != kFlushBits)
            _mm_setcsr(saved_ | kFlushBits);
    }
    ~SubnormalsFlushed()
    {
        if ((saved_ & kFlushBits) != kFlushBits)
            _mm_setcsr(saved_);
    }
    SubnormalsFlushed(const SubnormalsFlushed&) = delete;
    SubnormalsFlushed& operator=(const SubnormalsFlushed&) = delete;

private:
    unsigned saved_;
};

#else

// Elsewhere the caller's mode stands.
struct SubnormalsFlushed {};

#endif

} // namespace zembrik::dsp
