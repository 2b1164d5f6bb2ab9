/*
 * Checks the interlocked counters, the thread ids and the last error with real threads. The
 * threads write to variables of the test, and the test reads the results only after joining them,
 * which makes plain variables enough for the ids and errors. The two last-error threads also need
 * a fixed order of steps, which they keep through atomic flags.
 */
#include <winapi.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

TEST(Interlocked, ReturnsTheNewValueAndLosesNoUpdates) {
    LONG volatile value = 0;
    // The results 1, 0 and -1 are the values after each change, and the counter may go below zero.
    EXPECT_EQ(1, InterlockedIncrement(&value));
    EXPECT_EQ(0, InterlockedDecrement(&value));
    EXPECT_EQ(-1, InterlockedDecrement(&value));
    value = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            // Each round adds 2 and takes away 1, so 4 threads of 10000 rounds must end at 40000;
            // a lost update would shift the total.
            for (int i = 0; i < 10000; ++i) {
                InterlockedIncrement(&value);
                InterlockedIncrement(&value);
                InterlockedDecrement(&value);
            }
        });
    for (std::thread &t : threads)
        t.join();
    EXPECT_EQ(40000, value);
}

TEST(Threads, EachThreadHasItsOwnId) {
    const DWORD mine = GetCurrentThreadId();
    EXPECT_EQ(mine, GetCurrentThreadId());
    // Starts equal to this thread's id, so the check below also fails if the thread never stored
    // its own.
    DWORD other = mine;
    std::thread thread([&] { other = GetCurrentThreadId(); });
    thread.join();
    EXPECT_NE(mine, other);
    EXPECT_NE(0u, other);
}

TEST(Threads, LastErrorBelongsToTheThread) {
    // The two threads interleave their calls; nothing but spinning on flags comes in between, since
    // thread library calls may themselves reset the last error.
    std::atomic<bool> firstSet{false}, secondSet{false};
    DWORD firstSeen = 0, secondSeen = 0, secondInitial = 0xDEAD;
    std::thread first([&] {
        SetLastError(ERROR_ACCESS_DENIED);
        firstSet = true;
        while (!secondSet)
            ;
        // By now the second thread has set ERROR_INVALID_HANDLE; a last error shared between
        // threads would show that value here.
        firstSeen = GetLastError();
    });
    std::thread second([&] {
        while (!firstSet)
            ;
        // Read before this thread sets an error of its own, while the first thread's error is
        // already in place. The test asks only that this is not the first thread's value.
        secondInitial = GetLastError();
        SetLastError(ERROR_INVALID_HANDLE);
        secondSet = true;
        secondSeen = GetLastError();
    });
    first.join();
    second.join();
    EXPECT_EQ(ERROR_ACCESS_DENIED, firstSeen);
    EXPECT_EQ(ERROR_INVALID_HANDLE, secondSeen);
    EXPECT_NE(ERROR_ACCESS_DENIED, secondInitial);
}

} // namespace
