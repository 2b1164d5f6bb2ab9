/*
 * Checks that a critical section can be entered repeatedly by the thread that owns it and keeps
 * other threads out until that thread has left as often as it entered. The fixture makes a new
 * section for each test and deletes it afterwards, so threads must be joined before a test body
 * ends. One test watches a second thread blocked on the section; the other lets several threads
 * update an unprotected counter under it.
 */
#include <winapi.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

class CriticalSectionTest : public ::testing::Test {
protected:
    void SetUp() override { InitializeCriticalSection(&section_); }
    void TearDown() override { DeleteCriticalSection(&section_); }
    CRITICAL_SECTION section_;
};

TEST_F(CriticalSectionTest, OwnerMayEnterAgainAndOthersWaitUntilItLeavesAsOften) {
    EnterCriticalSection(&section_);
    EnterCriticalSection(&section_); // would deadlock if not re-entrant
    // Atomic because this thread reads it while the other may be writing it.
    std::atomic<bool> entered{false};
    std::thread other([&] {
        EnterCriticalSection(&section_);
        entered = true;
        LeaveCriticalSection(&section_);
    });
    LeaveCriticalSection(&section_);
    // Gives the other thread time to run into the section. One of the two entries is still held,
    // so it must not have got in.
    Sleep(20);
    EXPECT_FALSE(entered.load()) << "another thread got in while the owner still held one entry";
    LeaveCriticalSection(&section_);
    other.join();
    EXPECT_TRUE(entered.load());
}

TEST_F(CriticalSectionTest, ExcludesOtherThreads) {
    int counter = 0; // deliberately not atomic: the section is what protects it
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 10000; ++i) {
                EnterCriticalSection(&section_);
                // The nested entry checks that the inner leave does not release the section: the
                // count would then no longer be guarded between the two leaves.
                EnterCriticalSection(&section_);
                ++counter;
                LeaveCriticalSection(&section_);
                LeaveCriticalSection(&section_);
            }
        });
    for (std::thread &t : threads)
        t.join();
    // 4 threads x 10000 rounds; a lost update would make the total smaller.
    EXPECT_EQ(40000, counter);
}

} // namespace
