// The stop every long-running command waits on. Its event stays set once set, so the steps are
// one test, in order, in this process of their own.
#include "host/StopRequest.h"

#include <gtest/gtest.h>

#include <csignal>
#include <thread>

namespace kxsys {
namespace {

TEST(StopRequest, AWaitEndsAtItsDeadlineThenOnASignalFromAnotherThreadAndStaysEnded) {
    catchStopRequests();
    const auto start = StopClock::now();
    waitForStop(start + std::chrono::milliseconds(50));
    EXPECT_GE(StopClock::now() - start, std::chrono::milliseconds(50));
    EXPECT_FALSE(stopRequested());

    std::thread signaller([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::raise(SIGTERM);
    });
    waitForStop(); // without a deadline: only the signal ends it
    signaller.join();
    EXPECT_TRUE(stopRequested());
    waitForStop(); // a later wait returns at once
    stopCompleted();
}

} // namespace
} // namespace kxsys
