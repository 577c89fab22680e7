// The factory tables as wavetable_factory returns them, generated at most once per test
// process and shared by every factory test: a table with hundreds of harmonics takes a
// noticeable fraction of a second, and the factory checks once spent most of the suite's
// time generating the same tables again.
#pragma once

#include "zembrik_dsp.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace zembrik::test {

struct FlatTableDeleter {
    void operator()(RawWavetable* table) const { wavetable_free(table); }
};
using FlatTable = std::unique_ptr<RawWavetable, FlatTableDeleter>;

namespace detail {

struct FactoryTableCache {
    std::mutex lock;
    std::map<std::string, FlatTable, std::less<>> tables; // null where the name gives no table
};

inline FactoryTableCache& factoryTableCache()
{
    static FactoryTableCache cache;
    return cache;
}

} // namespace detail

// Runs work(i) for every i < count on a few threads at once.
template <typename Work>
void forEachInParallel(std::size_t count, Work work)
{
    std::atomic<std::size_t> next{0};
    auto worker = [&] {
        for (std::size_t i = next++; i < count; i = next++)
            work(i);
    };
    const std::size_t threadCount = std::min<std::size_t>(std::clamp(std::thread::hardware_concurrency(), 1u, 8u), count);
    std::vector<std::jthread> threads;
    for (std::size_t t = 0; t < threadCount; ++t)
        threads.emplace_back(worker);
} // the threads join here

// Generates the tables of `names` that are not there yet, several at once: generation is a
// pure function of the name and may run on any thread, several calls at once.
inline void generateFactoryTables(std::span<const std::string_view> names)
{
    detail::FactoryTableCache& cache = detail::factoryTableCache();
    std::vector<std::string_view> missing;
    {
        std::lock_guard<std::mutex> guard(cache.lock);
        for (std::string_view name : names)
            if (!cache.tables.contains(name))
                missing.push_back(name);
    }
    std::vector<FlatTable> generated(missing.size());
    forEachInParallel(missing.size(), [&](std::size_t i) {
        generated[i].reset(wavetable_factory(std::string(missing[i]).c_str()));
    });
    std::lock_guard<std::mutex> guard(cache.lock);
    for (std::size_t i = 0; i < missing.size(); ++i)
        cache.tables.try_emplace(std::string(missing[i]), std::move(generated[i]));
}

// The named table, generated on first use; null when the name gives no table. The table
// lives until the process ends.
inline const RawWavetable* factoryTable(std::string_view name)
{
    generateFactoryTables(std::span<const std::string_view>(&name, 1));
    detail::FactoryTableCache& cache = detail::factoryTableCache();
    std::lock_guard<std::mutex> guard(cache.lock);
    return cache.tables.find(name)->second.get();
}

} // namespace zembrik::test
