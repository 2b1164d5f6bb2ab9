/*
 * Checks the controls that make allocations fail on purpose and the counters of blocks and strings
 * still in use. A failure setting lets its first number of allocations through, refuses as many as
 * its second number says, and then lets them succeed again. Task memory and strings have separate
 * settings and separate counters. The settings outlast a single call and apply across threads, so
 * the fixture clears both after each test.
 */
#include <winapi.h>
#include <winapi_test.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// Every test leaves failures switched off, whatever it asserted.
class TestControls : public ::testing::Test {
protected:
    void TearDown() override {
        // A second number of 0 means that no allocation is refused.
        winapiFailTaskAllocations(0, 0);
        winapiFailStringAllocations(0, 0);
    }
};

const OLECHAR kText[] = {'a', 'b', 0};

TEST_F(TestControls, TaskAllocationsFailAfterTheGivenNumberForTheGivenCount) {
    // Of the four calls below, the first succeeds, the second and third fail, and the fourth
    // succeeds; reallocations count just as allocations do.
    winapiFailTaskAllocations(1, 2);
    void *first = CoTaskMemAlloc(8);
    EXPECT_NE(nullptr, first);
    EXPECT_EQ(nullptr, CoTaskMemAlloc(8));
    EXPECT_EQ(nullptr, CoTaskMemRealloc(first, 64)); // a failed reallocation keeps the block
    void *after = CoTaskMemRealloc(first, 64);
    EXPECT_NE(nullptr, after);
    CoTaskMemFree(after);
}

TEST_F(TestControls, EndlessFailuresUntilSwitchedOff) {
    // The 100 calls of the loop cannot use up this count, so it takes the explicit reset to end
    // the failures.
    winapiFailTaskAllocations(0, 0xFFFFFFFFu);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(nullptr, CoTaskMemAlloc(1));
    winapiFailTaskAllocations(0, 0);
    void *block = CoTaskMemAlloc(1);
    EXPECT_NE(nullptr, block);
    CoTaskMemFree(block);
}

TEST_F(TestControls, StringFailuresAreCountedApartFromTaskMemory) {
    // `first` uses up the one success, so the next string allocation is the one refused, and
    // `third` succeeds again.
    winapiFailStringAllocations(1, 1);
    BSTR first = SysAllocString(kText);
    EXPECT_NE(nullptr, first);
    void *block = CoTaskMemAlloc(4); // not a string allocation: does not use up the failure
    EXPECT_NE(nullptr, block);
    EXPECT_EQ(nullptr, SysAllocStringLen(kText, 2));
    BSTR third = SysAllocString(kText);
    EXPECT_NE(nullptr, third);
    // The earlier failure is used up, so a new one is set; with 0 to let through, it hits the very
    // next string allocation.
    winapiFailStringAllocations(0, 1);
    const OLECHAR longer[] = {'l', 'o', 'n', 'g', 'e', 'r', 0};
    EXPECT_FALSE(SysReAllocString(&third, longer)); // a failed reallocation keeps the string
    EXPECT_EQ(2u, SysStringLen(third));
    EXPECT_TRUE(SysReAllocString(&third, longer));
    EXPECT_EQ(6u, SysStringLen(third));
    SysFreeString(first);
    SysFreeString(third);
    CoTaskMemFree(block);
}

TEST_F(TestControls, LiveCountsFollowAllocationsAndFrees) {
    // Blocks or strings from elsewhere in the process may be in use already, so the test compares
    // with these starting values instead of zero.
    const uint32_t blocks = winapiLiveTaskBlocks();
    const uint32_t strings = winapiLiveStrings();
    void *block = CoTaskMemAlloc(4);
    // Resizing replaces a block and leaves the count at one more; the reallocation from null below
    // adds a second, hence blocks + 2.
    block = CoTaskMemRealloc(block, 400);
    void *other = CoTaskMemRealloc(nullptr, 4);
    BSTR text = SysAllocString(kText);
    EXPECT_EQ(blocks + 2, winapiLiveTaskBlocks());
    EXPECT_EQ(strings + 1, winapiLiveStrings());
    CoTaskMemFree(block);
    EXPECT_EQ(nullptr, CoTaskMemRealloc(other, 0));
    SysFreeString(text);
    EXPECT_EQ(blocks, winapiLiveTaskBlocks());
    EXPECT_EQ(strings, winapiLiveStrings());

    winapiFailTaskAllocations(0, 1);
    EXPECT_EQ(nullptr, CoTaskMemAlloc(4)); // a refused allocation is not live
    EXPECT_EQ(blocks, winapiLiveTaskBlocks());
}

TEST_F(TestControls, ExactlyTheGivenFailuresAcrossThreads) {
    constexpr int kThreads = 4;
    constexpr int kPerThread = 500;
    // The threads make 4 * 500 = 2000 calls: 300 succeed, 700 fail and the last 1000 succeed. As
    // 2000 is more than 300 + 700, the failures are used up in whatever order the threads run.
    winapiFailTaskAllocations(300, 700);
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < kPerThread; ++i) {
                void *block = CoTaskMemAlloc(16);
                if (block == nullptr)
                    ++failures;
                // Freeing null does nothing, so refused allocations need no separate path.
                CoTaskMemFree(block);
            }
        });
    for (std::thread &t : threads)
        t.join();
    EXPECT_EQ(700, failures.load());
}

} // namespace
