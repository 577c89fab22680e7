// Counts heap allocations made by the current thread, through replacements of the global
// operator new and, outside the sanitizer builds, of malloc and its kin, linked into every
// test program that uses this support library.
#pragma once

#include <cstddef>

namespace zembrik::test {

// Allocations made by this thread since the program started.
std::size_t allocationCount();

// True when calls to malloc and its kin are counted too (everywhere but the sanitizer builds).
bool countsMallocCalls();

// Allocations made by this thread while an instance lives.
class AllocationScope {
public:
    AllocationScope() : start_(allocationCount()) {}
    std::size_t count() const { return allocationCount() - start_; }

private:
    std::size_t start_;
};

} // namespace zembrik::test
