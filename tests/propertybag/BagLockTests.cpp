/*
 * Tests the bag's lock, within one thread and between threads. Lock may be nested by its holder
 * and needs as many Unlock calls; meanwhile operations from other threads wait. Single operations
 * are also safe to run at the same time without an explicit Lock.
 */
#include <atomic>
#include <chrono>
#include <thread>

#include "BagTestSupport.h"

namespace bagtest {
namespace {

using LockTest = BagTest;

TEST_F(LockTest, EveryUnlockNeedsAnEarlierLock) {
    BagPtr bag = newBag();
    EXPECT_EQ(bag->Unlock(), E_FAIL);
    EXPECT_EQ(bag->Lock(), S_OK);
    EXPECT_EQ(bag->Lock(), S_OK);
    EXPECT_EQ(bag->SetLong(1, 1), S_OK); // the holder keeps full use of the bag
    EXPECT_EQ(bag->Unlock(), S_OK);
    EXPECT_EQ(bag->Unlock(), S_OK);
    EXPECT_EQ(bag->Unlock(), E_FAIL);
}

TEST_F(LockTest, AnotherThreadsOperationWaitsUntilUnlock) {
    BagPtr bag = newBag();
    ASSERT_EQ(bag->Lock(), S_OK);
    std::atomic<bool> started{false};
    std::atomic<bool> finished{false};
    std::thread other([&] {
        started = true;
        EXPECT_EQ(bag->SetLong(1, 2), S_OK);
        finished = true;
    });
    // Without this wait, the checks below could pass merely because the other thread had not
    // started yet.
    while (!started)
        std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(20)); // give it the chance to get ahead
    EXPECT_FALSE(finished);
    // Reading under the held lock shows that the waiting write has not touched the bag.
    EXPECT_EQ(bag->HasTag(1), S_FALSE);
    ASSERT_EQ(bag->SetLong(1, 1), S_OK);
    EXPECT_EQ(bag->Unlock(), S_OK);
    other.join();
    EXPECT_TRUE(finished);
    LONG value = 0;
    EXPECT_EQ(bag->GetLong(1, &value), S_OK);
    EXPECT_EQ(value, 2); // the other thread wrote after the holder
}

TEST_F(LockTest, ConcurrentWritersLoseNothing) {
    BagPtr bag = newBag();
    constexpr ULONG kPerThread = 200;
    auto writer = [&](ULONG first) {
        for (ULONG tag = first; tag < first + kPerThread; ++tag) {
            EXPECT_EQ(bag->SetULong(tag, tag), S_OK);
            ULONG read = 0;
            EXPECT_EQ(bag->GetULong(tag, &read), S_OK);
            EXPECT_EQ(read, tag);
        }
    };
    // The ranges 0 to 199 and 200 to 399 do not overlap, so 400 tags and 400 marks have to remain.
    std::thread a(writer, 0), b(writer, kPerThread);
    a.join();
    b.join();
    EXPECT_EQ(tagsOf(bag.get()).size(), 2 * kPerThread);
    EXPECT_EQ(changedTagsOf(bag.get()).size(), 2 * kPerThread);
}

} // namespace
} // namespace bagtest
