// The allocation counter the real-time checks rely on: every form of operator new counts,
// the non-throwing ones included, so that no allocation escapes a check.
#include "alloc_counter.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <new>

namespace {

// Keeps the compiler from leaving out an allocation whose block is never used.
void* volatile kept = nullptr;

TEST(AllocationCounter, CountsEveryFormOfNew)
{
    const std::align_val_t wide{64};
    zembrik::test::AllocationScope scope;
    kept = ::operator new(16);
    ::operator delete(kept);
    kept = ::operator new[](16);
    ::operator delete[](kept);
    kept = ::operator new(16, std::nothrow);
    ::operator delete(kept, std::nothrow);
    kept = ::operator new[](16, std::nothrow);
    ::operator delete[](kept, std::nothrow);
    kept = ::operator new(64, wide);
    ::operator delete(kept, wide);
    kept = ::operator new(64, wide, std::nothrow);
    ::operator delete(kept, wide, std::nothrow);
    EXPECT_EQ(scope.count(), 6u);
}

} // namespace
