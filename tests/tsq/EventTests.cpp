// The event object: signalled before or after the wait, automatic and manual reset.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "tsq/osdep/Event.h"

using zu::tsq::osdep::Event;

namespace {

// Whether a thread waiting on `event` is released without a further set(). The check can only
// miss a fault on a very slow machine, never report one that is not there.
bool releasedWithoutSet(Event &event) {
    std::atomic<bool> released{false};
    std::thread waiter([&] {
        event.wait();
        released = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const bool early = released;
    event.set();
    waiter.join();
    return early;
}

} // namespace

TEST(Event, SetBeforeTheWaitReleasesItOnceWithAutomaticReset) {
    Event event(false, false);
    event.set();
    EXPECT_EQ(event.wait(), 0u);
    EXPECT_FALSE(releasedWithoutSet(event));
}

TEST(Event, InitiallySignalledAutomaticEventReleasesOneWait) {
    Event event(false, true);
    EXPECT_EQ(event.wait(), 0u);
    EXPECT_FALSE(releasedWithoutSet(event));
}

TEST(Event, ManualResetStaysSignalled) {
    Event event(true, false);
    event.set();
    EXPECT_EQ(event.wait(), 0u);
    EXPECT_EQ(event.wait(), 0u);
    EXPECT_TRUE(releasedWithoutSet(event));
}

TEST(Event, SetFromAnotherThreadWakesTheWaiter) {
    Event event(false, false);
    std::atomic<int> woken{0};
    std::thread waiter([&] {
        if (event.wait() == 0)
            ++woken;
    });
    event.set();
    waiter.join();
    EXPECT_EQ(woken, 1);
}
