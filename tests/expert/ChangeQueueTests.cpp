#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "expert/ChangeQueue.h"
#include "kxsys/kxSysTypes.h"
#include "vornSim.h"

using zu::expert::ChangeQueue;
using zu::expert::ChangeRecord;

namespace {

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
        ChangeQueue::Records taken;
        EXPECT_TRUE(queue.empty());
        EXPECT_FALSE(queue.mayHoldRecords());
        EXPECT_TRUE(queue.push({kxSysDeviceInserted, zu::tsq::WideString("0000000a")})) << "was empty";
        EXPECT_FALSE(queue.push({kxSysDeviceRemoved, zu::tsq::WideString("0000000b")}));
        EXPECT_FALSE(queue.empty());
        EXPECT_TRUE(queue.mayHoldRecords());

        queue.takeAll(taken);
        EXPECT_TRUE(queue.empty());
        EXPECT_FALSE(queue.mayHoldRecords());
        ASSERT_EQ(taken.size(), 2u);
        EXPECT_EQ(taken[0].kind, ULONG(kxSysDeviceInserted));
        EXPECT_EQ(narrow(taken[0].name), "0000000a");
        EXPECT_EQ(taken[1].kind, ULONG(kxSysDeviceRemoved));
        EXPECT_EQ(narrow(taken[1].name), "0000000b");

        taken.clear();
        EXPECT_TRUE(queue.push({kxSysDeviceInserted, zu::tsq::WideString("0000000c")})) << "empty again";
        queue.takeAll(taken);
        ASSERT_EQ(taken.size(), 1u);
        EXPECT_EQ(narrow(taken[0].name), "0000000c");
        queue.push({kxSysDeviceInserted, zu::tsq::WideString("0000000d")}); // left for the destructor
    }
    EXPECT_EQ(vornSimLiveBlocks(), blocks);
}

TEST(ChangeQueue, ClearDropsEveryRecord) {
    ChangeQueue queue;
    queue.push({kxSysDeviceInserted, zu::tsq::WideString("00000001")});
    queue.push({kxSysDeviceInserted, zu::tsq::WideString("00000002")});
    queue.clear();
    EXPECT_TRUE(queue.empty());
    EXPECT_FALSE(queue.mayHoldRecords());
    EXPECT_TRUE(queue.push({kxSysDeviceInserted, zu::tsq::WideString("00000003")})) << "was empty";
}

std::vector<std::string> takenNames(ChangeQueue &queue) {
    ChangeQueue::Records taken;
    queue.takeAll(taken);
    std::vector<std::string> names;
    for (const ChangeRecord &record : taken)
        names.push_back(narrow(record.name));
    return names;
}

// Records pushed while held are kept from the worker; ending the hold keeps or drops exactly them,
// never the records from before it.
TEST(ChangeQueue, AHoldKeepsBackItsOwnRecordsUntilPublishedOrDropped) {
    for (const bool publish : {true, false}) {
        ChangeQueue queue;
        queue.push({kxSysDeviceInserted, zu::tsq::WideString("00000001")});
        queue.hold();
        queue.push({kxSysDeviceInserted, zu::tsq::WideString("00000002")});
        queue.push({kxSysDeviceRemoved, zu::tsq::WideString("00000003")});
        EXPECT_FALSE(queue.mayHoldRecords());
        EXPECT_TRUE(takenNames(queue).empty()) << "nothing leaves while held";

        EXPECT_TRUE(publish ? queue.publishHeld() : queue.dropHeld()) << "records are waiting";
        EXPECT_TRUE(queue.mayHoldRecords());
        EXPECT_EQ(takenNames(queue), publish ? (std::vector<std::string>{"00000001", "00000002", "00000003"})
                                             : (std::vector<std::string>{"00000001"}));
        EXPECT_TRUE(queue.push({kxSysDeviceInserted, zu::tsq::WideString("00000004")})) << "no longer held";
        EXPECT_EQ(takenNames(queue), std::vector<std::string>{"00000004"});
    }
}

TEST(ChangeQueue, AClearDuringAHoldLeavesItOnlyTheRecordsAfterIt) {
    ChangeQueue queue;
    queue.hold();
    queue.push({kxSysDeviceInserted, zu::tsq::WideString("00000001")});
    queue.clear(); // the sink was withdrawn meanwhile
    queue.push({kxSysDeviceInserted, zu::tsq::WideString("00000002")});
    EXPECT_FALSE(queue.dropHeld());
    EXPECT_TRUE(queue.empty());
}

TEST(ChangeQueue, SignalWakesAWaiterOnce) {
    ChangeQueue queue;
    queue.push({kxSysDeviceInserted, zu::tsq::WideString("00000001")});
    std::thread waiter([&] {
        queue.wait();
        ChangeQueue::Records taken;
        queue.takeAll(taken);
        EXPECT_EQ(taken.size(), 1u);
    });
    queue.signal();
    waiter.join();
    EXPECT_TRUE(queue.empty());
}

} // namespace
