// The processor's one kind of lock, and the oscillator tables it guards, between a thread
// that changes them and one that reads them.
#include "processor/OscTables.h"
#include "processor/rack/SpinLock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace {

using zembrik2::OscTables;
using zembrik2::SpinLock;
using zembrik2::wt::Wavetable;
using zembrik2::wt::WavetablePtr;

// The name is the key after its first colon, so "factory:SAW" is named "SAW"; a copy whose key
// equals "factory:" + name was read whole, not half from one table and half from another.
WavetablePtr namedTable(const juce::String& key)
{
    auto table = std::make_shared<Wavetable>();
    table->key = key;
    table->name = key.fromFirstOccurrenceOf(":", false, false);
    return table;
}

TEST(SharedSpinLock, ATryFailsWhileHeldAndALockWaitsForTheRelease)
{
    SpinLock lock;
    ASSERT_TRUE(lock.try_lock());
    EXPECT_FALSE(lock.try_lock()) << "a second try while it is held";

    std::atomic<bool> released{false};
    std::atomic<bool> sawRelease{false};
    // The waiter blocks in lock() until the unlock below; released is set before that unlock, so a
    // lock() that returned early would see it false. A waiter that starts late sees true and
    // passes anyway.
    std::thread waiter([&] {
        lock.lock();
        sawRelease = released.load();
        lock.unlock();
    });
    released = true;
    lock.unlock();
    waiter.join();
    EXPECT_TRUE(sawRelease.load()) << "lock() returned before the holder let go";

    EXPECT_TRUE(lock.try_lock()) << "free again once the waiter let go";
    lock.unlock();
    {
        // Works because SpinLock has lock() and unlock().
        const std::scoped_lock hold(lock);
        EXPECT_FALSE(lock.try_lock());
    }
    EXPECT_TRUE(lock.try_lock());
    lock.unlock();
}

TEST(OscillatorTables, InstallGivesBackTheReplacedTableAndKeepsEachOscillatorsKey)
{
    OscTables tables;
    for (int o = 0; o < OscTables::count; ++o) {
        EXPECT_EQ(tables.table(o), nullptr) << o;
        EXPECT_TRUE(tables.keys()[static_cast<size_t>(o)].isEmpty()) << o;
    }

    const auto first = namedTable("factory:SAW");
    const auto second = namedTable("factory:GLASS");
    // install hands back the table it replaced, which is nullptr for an empty oscillator.
    EXPECT_EQ(tables.install(1, first, first->key), nullptr);
    EXPECT_EQ(tables.install(1, second, second->key), first);
    EXPECT_EQ(tables.table(1), second);
    EXPECT_EQ(tables.table(0), nullptr);
    // The other oscillators' keys stay empty.
    EXPECT_EQ(tables.keys(), (std::array<juce::String, OscTables::count>{"", "factory:GLASS", ""}));
}

// While the message thread installs one table after another, a reader's copy is always one
// of them, whole.
TEST(OscillatorTables, AReaderCopiesWholeTablesWhileNewOnesAreInstalled)
{
    OscTables tables;
    std::vector<WavetablePtr> made;
    for (const char* key : {"factory:SAW", "factory:GLASS", "factory:BELL", "factory:SHAPES"})
        made.push_back(namedTable(key));
    tables.install(0, made[0], made[0]->key);

    std::atomic<bool> done{false};
    std::atomic<int> copies{0};
    std::set<juce::String> seen;
    bool allWhole = true;
    // seen and allWhole are touched only by the reader and read only after the join.
    std::thread reader([&] {
        while (!done.load()) {
            const WavetablePtr copy = tables.table(0);
            allWhole = allWhole && copy != nullptr && copy->key == "factory:" + copy->name;
            if (copy != nullptr)
                seen.insert(copy->key);
            ++copies;
        }
    });
    // Installs go on until the reader has copied a thousand times, however late it starts.
    size_t installed = 0;
    // At least 2000 installs, going round the four tables, and more until the reader has made a
    // thousand copies.
    for (int round = 0; round < 2000 || copies.load() < 1000; ++round) {
        installed = static_cast<size_t>(round) % made.size();
        tables.install(0, made[installed], made[installed]->key);
    }
    done = true;
    reader.join();

    EXPECT_TRUE(allWhole);
    EXPECT_FALSE(seen.empty());
    for (const auto& key : seen)
        EXPECT_TRUE(std::any_of(made.begin(), made.end(), [&](const WavetablePtr& t) { return t->key == key; })) << key;
    // The table installed last is the one left in place.
    EXPECT_EQ(tables.table(0), made[installed]);
}

} // namespace
