// The allocation counter the real-time checks rely on: every form of operator new counts,
// the non-throwing ones included, and every form of malloc, so that no allocation escapes a
// check.
#include "support/alloc_counter.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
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

TEST(AllocationCounter, CountsEveryFormOfMalloc)
{
    if (!zembrik::test::countsMallocCalls())
        GTEST_SKIP() << "the sanitizer's malloc is not counted";
    zembrik::test::AllocationScope scope;
    kept = std::malloc(16);
    kept = std::realloc(kept, 4096);
    std::free(kept);
    kept = std::calloc(4, 16);
    std::free(kept);
    kept = std::aligned_alloc(64, 128);
    std::free(kept);
    void* aligned = nullptr;
    ASSERT_EQ(posix_memalign(&aligned, 64, 128), 0);
    std::free(aligned);
    EXPECT_EQ(scope.count(), 5u);
}

} // namespace
