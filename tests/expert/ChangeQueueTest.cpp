/*
 * Checks a queue whose records carry a change kind and a wide name. Records go in by push and
 * leave one at a time by popFront, oldest first, with an empty answer when nothing waits. A
 * separate test lets one thread wait for the signal and then take the record that another thread
 * queued.
 */
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "expert/ChangeQueue.h"
#include "kxsys/kxSysTypes.h"
#include "vornSim.h"

using zu::expert::ChangeQueue;
using zu::expert::ChangeRecord;

namespace {

// Keeps the low byte of each 16-bit unit, which is exact only for ASCII text such as these hex
// names.
std::string narrow(const zu::tsq::WideString &text) {
    std::string out;
    for (const WCHAR *p = text.c_str(); *p != 0; ++p)
        out += char(*p);
    return out;
}

TEST(ChangeQueue, RecordsLeaveInArrivalOrder) {
    const uint32_t blocks = vornSimLiveBlocks();
    {
        ChangeQueue queue;
        EXPECT_TRUE(queue.empty());
        EXPECT_FALSE(queue.popFront().has_value());
        queue.push({kxSysDeviceInserted, zu::tsq::WideString("0000000a")});
        queue.push({kxSysDeviceRemoved, zu::tsq::WideString("0000000b")});
        EXPECT_FALSE(queue.empty());

        auto first = queue.popFront();
        ASSERT_TRUE(first.has_value());
        EXPECT_EQ(first->kind, ULONG(kxSysDeviceInserted));
        EXPECT_EQ(narrow(first->name), "0000000a");
        auto second = queue.popFront();
        ASSERT_TRUE(second.has_value());
        EXPECT_EQ(second->kind, ULONG(kxSysDeviceRemoved));
        EXPECT_EQ(narrow(second->name), "0000000b");
        EXPECT_TRUE(queue.empty());
        queue.push({kxSysDeviceInserted, zu::tsq::WideString("0000000c")}); // left for the destructor
    }
    // Counted after the scope has closed, so the popped records and the one still queued must all
    // have been freed by then.
    EXPECT_EQ(vornSimLiveBlocks(), blocks);
}

TEST(ChangeQueue, SignalWakesAWaiterOnce) {
    ChangeQueue queue;
    queue.push({kxSysDeviceInserted, zu::tsq::WideString("00000001")});
    std::thread waiter([&] {
        queue.wait();
        EXPECT_TRUE(queue.popFront().has_value());
    });
    // This may run before the thread reaches wait(); the signal has to be remembered, or join()
    // would never return.
    queue.signal();
    waiter.join();
    EXPECT_TRUE(queue.empty());
}

} // namespace
