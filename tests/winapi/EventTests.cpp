/*
 * Checks Win32 events: what a wait consumes, who is woken, and what happens to bad handles. The
 * Event class owns one handle for the length of a test, and the tests set, reset and wait on it,
 * at first on one thread and then across several. The threaded tests use joins and atomics to
 * collect their results, so a lost or doubled signal shows up as a wrong count, a timeout or a
 * hang.
 */
#include <winapi.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// Short enough to keep the tests quick, long enough to mean "did not come".
constexpr DWORD kBriefly = 20;

// Owns the handle and closes it once. Copying is ruled out because two owners would close the same
// handle twice.
class Event {
public:
    Event(BOOL manualReset, BOOL initialState) : handle_(CreateEventA(nullptr, manualReset, initialState, nullptr)) {}
    ~Event() {
        // Creation can fail and give null, which must not be passed to CloseHandle.
        if (handle_ != nullptr)
            CloseHandle(handle_);
    }
    Event(const Event &) = delete;
    Event &operator=(const Event &) = delete;
    HANDLE get() const { return handle_; }

private:
    HANDLE handle_;
};

TEST(Events, AutoResetEventLetsOneWaitThrough) {
    Event event(FALSE, FALSE);
    ASSERT_NE(nullptr, event.get());
    // A timeout of 0 only tests the state and returns at once.
    EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(event.get(), 0));
    ASSERT_TRUE(SetEvent(event.get()));
    // A successful wait on an auto-reset event also resets it, which is why the next wait times
    // out.
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(event.get(), INFINITE));
    EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(event.get(), kBriefly));
}

TEST(Events, InitiallySignalledAutoResetEvent) {
    Event event(FALSE, TRUE);
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(event.get(), 0));
    EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(event.get(), 0));
}

TEST(Events, ManualResetEventStaysSignalledUntilReset) {
    Event event(TRUE, FALSE);
    ASSERT_TRUE(SetEvent(event.get()));
    // Waiting does not clear a manual-reset event, so the second wait succeeds as well; only
    // ResetEvent ends that.
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(event.get(), kBriefly));
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(event.get(), 0));
    ASSERT_TRUE(ResetEvent(event.get()));
    EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(event.get(), kBriefly));
}

TEST(Events, SetWakesWaiterOnAnotherThread) {
    Event event(FALSE, FALSE);
    // Starts as a failure, so a wait that never stored its result cannot look like a success.
    std::atomic<DWORD> result{WAIT_FAILED};
    std::thread waiter([&] { result = WaitForSingleObject(event.get(), INFINITE); });
    // The signal may come before the other thread has begun to wait. The event stays set until a
    // wait takes it, so both orders end the same way.
    ASSERT_TRUE(SetEvent(event.get()));
    waiter.join();
    EXPECT_EQ(WAIT_OBJECT_0, result.load());
}

// One SetEvent is enough for all four threads, including those that begin to wait after it,
// because the event stays signalled.
TEST(Events, ManualResetReleasesEveryWaiter) {
    Event event(TRUE, FALSE);
    std::atomic<int> woken{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 4; ++i)
        waiters.emplace_back([&] {
            if (WaitForSingleObject(event.get(), INFINITE) == WAIT_OBJECT_0)
                ++woken;
        });
    ASSERT_TRUE(SetEvent(event.get()));
    for (std::thread &t : waiters)
        t.join();
    EXPECT_EQ(4, woken.load());
}

TEST(Events, AutoResetSignalsAreNotLost) {
    // Each signal consumed by exactly one wait: a producer and a consumer in lock step.
    Event ready(FALSE, FALSE);
    // The answer that keeps the two sides in step. Setting an event that is already set has no
    // further effect, so without it two signals could merge into one and the consumer would wait
    // for a round that never comes.
    Event consumed(FALSE, FALSE);
    constexpr int kRounds = 200;
    std::thread consumer([&] {
        for (int i = 0; i < kRounds; ++i) {
            if (WaitForSingleObject(ready.get(), INFINITE) != WAIT_OBJECT_0)
                return;
            SetEvent(consumed.get());
        }
    });
    int completed = 0;
    for (int i = 0; i < kRounds; ++i) {
        SetEvent(ready.get());
        if (WaitForSingleObject(consumed.get(), INFINITE) == WAIT_OBJECT_0)
            ++completed;
    }
    consumer.join();
    EXPECT_EQ(kRounds, completed);
}

TEST(Events, SignalsDuringADrainAreNotLost) {
    // The pattern of a queue worker: producers add work and signal; the consumer waits, then takes
    // everything there is. A wake-up lost between the two would leave work waiting a whole timeout.
    Event event(FALSE, FALSE);
    constexpr int kProducers = 4;
    constexpr int kItemsEach = 2000;
    // The items are only counted, not stored. The count is atomic because producers add to it
    // while the consumer empties it.
    std::atomic<int> queued{0};
    std::atomic<int> producersLeft{kProducers};
    int taken = 0;
    int timeouts = 0;
    std::thread consumer([&] {
        for (;;) {
            // Even after a timeout the loop goes on and takes what is there, so a lost wake-up is
            // reported as a timeout and not as missing items.
            if (WaitForSingleObject(event.get(), 10000) == WAIT_TIMEOUT)
                ++timeouts;
            // Must be read before the queue is emptied. Once it is 0, every item has already been
            // added, so the exchange below takes the last of them; read afterwards, it could miss
            // items added in between.
            const bool finished = producersLeft.load() == 0;
            taken += queued.exchange(0);
            if (finished && queued.load() == 0)
                return;
        }
    });
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p)
        producers.emplace_back([&] {
            for (int i = 0; i < kItemsEach; ++i) {
                ++queued;
                SetEvent(event.get());
            }
            // Lowered before the last signal. If the signal came first, the consumer could wake,
            // still see a producer left, and then wait with nobody to wake it.
            --producersLeft;
            SetEvent(event.get());
        });
    for (std::thread &t : producers)
        t.join();
    consumer.join();
    // 4 x 2000 = 8000 items. Both totals are plain ints written by the consumer, so they may be
    // read only after its join.
    EXPECT_EQ(kProducers * kItemsEach, taken);
    EXPECT_EQ(0, timeouts);
}

TEST(Events, BadHandlesFailWithInvalidHandle) {
    HANDLE closed = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    ASSERT_TRUE(CloseHandle(closed));
    // Three kinds of bad handle: null, one that was valid until it was closed, and a number that
    // no call here returned. All four functions must refuse each of them with the same error.
    for (HANDLE bad : {static_cast<HANDLE>(nullptr), closed, reinterpret_cast<HANDLE>(0x12344)}) {
        SetLastError(0);
        EXPECT_EQ(WAIT_FAILED, WaitForSingleObject(bad, 0));
        EXPECT_EQ(ERROR_INVALID_HANDLE, GetLastError());
        SetLastError(0);
        EXPECT_FALSE(SetEvent(bad));
        EXPECT_EQ(ERROR_INVALID_HANDLE, GetLastError());
        SetLastError(0);
        EXPECT_FALSE(ResetEvent(bad));
        EXPECT_EQ(ERROR_INVALID_HANDLE, GetLastError());
        SetLastError(0);
        EXPECT_FALSE(CloseHandle(bad));
        EXPECT_EQ(ERROR_INVALID_HANDLE, GetLastError());
    }
}

} // namespace
