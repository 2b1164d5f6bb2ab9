// The critical-section lock: mutual exclusion across threads, re-entry by its holder, the guarded
// section pattern, and a record that cannot be allocated.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <new>
#include <thread>
#include <vector>

#include "brindle/CzuCS.h"
#include "brindle/CzuLock.h"
#include "vornSim.h"

using Brindle::CzuCS;
using Brindle::CzuLock;
using Brindle::CzuSyncObject;

namespace {

// Whether another thread gets the lock while this thread holds it. The check can only miss a
// fault on a very slow machine, never report one that is not there.
bool otherThreadEntersWhileHeld(CzuSyncObject &lock, int unlocksBeforeRelease) {
    std::atomic<bool> entered{false};
    std::thread other([&] {
        const bool ok = lock.lock(-1);
        entered = true;
        if (ok)
            lock.unlock();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const bool early = entered;
    for (int i = 0; i < unlocksBeforeRelease; ++i)
        lock.unlock();
    other.join();
    return early;
}

} // namespace

TEST(CzuCS, GuardedIncrementsFromManyThreadsAreNotLost) {
    CzuCS lock;
    int64_t counter = 0; // deliberately not atomic: the lock is what protects it
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i) {
                CzuLock guard(lock);
                counter = counter + 1;
            }
        });
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_EQ(counter, 4 * 20000);
}

TEST(CzuCS, LockIgnoresItsTimeoutAndExcludesOthers) {
    CzuCS lock;
    CzuSyncObject &object = lock;
    for (int32_t timeout : {0, 1, -1, INT32_MAX}) {
        ASSERT_TRUE(object.lock(timeout));
        EXPECT_FALSE(otherThreadEntersWhileHeld(object, 1)) << timeout;
    }
}

TEST(CzuCS, HolderMayReenterAndMustLeaveAsOften) {
    CzuCS lock;
    ASSERT_TRUE(lock.lock(-1));
    ASSERT_TRUE(lock.lock(-1)); // returns at once: it would deadlock otherwise
    lock.unlock();
    EXPECT_FALSE(otherThreadEntersWhileHeld(lock, 1)); // still held once; released inside
}

TEST(CzuCS, GuardReleasesAtTheEndOfItsScope) {
    CzuCS lock;
    {
        CzuLock guard(lock);
        CzuLock nested(lock);
    }
    std::atomic<bool> entered{false};
    std::thread other([&] {
        CzuLock guard(lock);
        entered = true;
    });
    other.join();
    EXPECT_TRUE(entered);
}

TEST(CzuCS, RecordWithoutStorageFailsAsOutOfMemory) {
    const uint32_t before = vornSimLiveBlocks();
    vornSimFailAllocations(0, 1);
    EXPECT_THROW(CzuCS lock, std::bad_alloc);
    vornSimFailAllocations(0, 0);
    EXPECT_EQ(vornSimLiveBlocks(), before);
    {
        CzuCS lock;
        EXPECT_EQ(vornSimLiveBlocks(), before + 1);
    }
    EXPECT_EQ(vornSimLiveBlocks(), before);
}
