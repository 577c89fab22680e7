// Resource limits of this process lowered for as long as a scope lives: no more files can be
// opened, or the disk fills up part-way through a write.
#pragma once

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>

namespace zembrik::test {

// Lowers one resource limit of this process for as long as it lives.
class ResourceLimitScope {
public:
    ResourceLimitScope(int limited, rlim_t limit) : resource(limited)
    {
        EXPECT_EQ(::getrlimit(resource, &previous), 0);
        rlimit lowered = previous;
        lowered.rlim_cur = limit;
        EXPECT_EQ(::setrlimit(resource, &lowered), 0);
    }
    ~ResourceLimitScope() { ::setrlimit(resource, &previous); }
    ResourceLimitScope(const ResourceLimitScope&) = delete;
    ResourceLimitScope& operator=(const ResourceLimitScope&) = delete;

private:
    int resource;
    rlimit previous {};
};

// No file of this process grows past `bytes`: the write that crosses the limit stores only the
// bytes below it and the next one fails (EFBIG), as on a disk that fills up part-way. The signal
// the kernel sends with that failure is ignored meanwhile (members end in reverse order: the
// limit is lifted before the signal's handler comes back).
class FullDiskScope {
public:
    explicit FullDiskScope(rlim_t bytes) : limit(RLIMIT_FSIZE, bytes) {}

private:
    struct SignalIgnored {
        SignalIgnored() : previous(std::signal(SIGXFSZ, SIG_IGN)) {}
        ~SignalIgnored() { std::signal(SIGXFSZ, previous); }
        void (*previous)(int);
    };
    SignalIgnored ignored;
    ResourceLimitScope limit;
};

} // namespace zembrik::test
