#include <cstdint>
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

TEST(ChangeQueue, RecordsLeaveInArrivalOrder) {
    const uint32_t blocks = vornSimLiveBlocks();
    {
        ChangeQueue queue;
        ChangeQueue::Records taken;
        EXPECT_TRUE(queue.empty());
        EXPECT_FALSE(queue.mayHoldRecords());
        EXPECT_TRUE(queue.push({kxSysDeviceInserted, 0xA})) << "was empty";
        EXPECT_FALSE(queue.push({kxSysDeviceRemoved, 0xB}));
        EXPECT_FALSE(queue.empty());
        EXPECT_TRUE(queue.mayHoldRecords());

        queue.takeAll(taken);
        EXPECT_TRUE(queue.empty());
        EXPECT_FALSE(queue.mayHoldRecords());
        ASSERT_EQ(taken.size(), 2u);
        EXPECT_EQ(taken[0].kind, ULONG(kxSysDeviceInserted));
        EXPECT_EQ(taken[0].identifier, 0xAu);
        EXPECT_EQ(taken[1].kind, ULONG(kxSysDeviceRemoved));
        EXPECT_EQ(taken[1].identifier, 0xBu);

        // Emptied first, so that the size checked below counts only what the second takeAll
        // delivers.
        taken.clear();
        EXPECT_TRUE(queue.push({kxSysDeviceInserted, 0xC})) << "empty again";
        queue.takeAll(taken);
        ASSERT_EQ(taken.size(), 1u);
        EXPECT_EQ(taken[0].identifier, 0xCu);
        queue.push({kxSysDeviceInserted, 0xD}); // left for the destructor
    }
    EXPECT_EQ(vornSimLiveBlocks(), blocks);
}

TEST(ChangeQueue, ClearDropsEveryRecord) {
    ChangeQueue queue;
    queue.push({kxSysDeviceInserted, 1});
    queue.push({kxSysDeviceInserted, 2});
    queue.clear();
    EXPECT_TRUE(queue.empty());
    EXPECT_FALSE(queue.mayHoldRecords());
    EXPECT_TRUE(queue.push({kxSysDeviceInserted, 3})) << "was empty";
}

// Takes the records out of the queue as it reads them: a second call without a push in between
// gives an empty list.
std::vector<uint32_t> takenIdentifiers(ChangeQueue &queue) {
    ChangeQueue::Records taken;
    queue.takeAll(taken);
    std::vector<uint32_t> identifiers;
    for (const ChangeRecord &record : taken)
        identifiers.push_back(record.identifier);
    return identifiers;
}

// Records pushed while held are kept from the worker; the records from before the hold are not.
// Ending the hold keeps or drops exactly the held ones.
TEST(ChangeQueue, AHoldKeepsBackItsOwnRecordsUntilPublishedOrDropped) {
    for (const bool takenBefore : {false, true})
        for (const bool publish : {true, false}) {
            SCOPED_TRACE(std::string(publish ? "published" : "dropped") + (takenBefore ? ", earlier taken" : ""));
            ChangeQueue queue;
            queue.push({kxSysDeviceInserted, 1});
            queue.hold();
            queue.push({kxSysDeviceInserted, 2});
            queue.push({kxSysDeviceRemoved, 3});
            std::vector<uint32_t> earlier{1};
            EXPECT_TRUE(queue.mayHoldRecords()) << "the record from before the hold waits";
            if (takenBefore) {
                EXPECT_EQ(takenIdentifiers(queue), earlier) << "only it leaves while held";
                earlier.clear();
                EXPECT_FALSE(queue.mayHoldRecords());
                EXPECT_TRUE(takenIdentifiers(queue).empty()) << "nothing held leaves while held";
            }

            EXPECT_EQ(publish ? queue.publishHeld() : queue.dropHeld(), publish || !takenBefore)
                << "whether records are waiting";
            std::vector<uint32_t> expected = earlier;
            if (publish)
                expected.insert(expected.end(), {2, 3});
            EXPECT_EQ(queue.mayHoldRecords(), !expected.empty());
            EXPECT_EQ(takenIdentifiers(queue), expected);
            EXPECT_TRUE(queue.push({kxSysDeviceInserted, 4})) << "no longer held";
            EXPECT_EQ(takenIdentifiers(queue), std::vector<uint32_t>{4});
        }
}

TEST(ChangeQueue, AClearDuringAHoldLeavesItOnlyTheRecordsAfterIt) {
    ChangeQueue queue;
    queue.hold();
    queue.push({kxSysDeviceInserted, 1});
    queue.clear(); // the sink was withdrawn meanwhile
    queue.push({kxSysDeviceInserted, 2});
    // The clear removed record 1 and this drop removes record 2, so nothing waits and the answer
    // is false, unlike in the test above.
    EXPECT_FALSE(queue.dropHeld());
    EXPECT_TRUE(queue.empty());
}

TEST(ChangeQueue, SignalWakesAWaiterOnce) {
    ChangeQueue queue;
    queue.push({kxSysDeviceInserted, 1});
    std::thread waiter([&] {
        queue.wait();
        ChangeQueue::Records taken;
        queue.takeAll(taken);
        EXPECT_EQ(taken.size(), 1u);
    });
    // May come before the thread waits, so the signal must last until wait() is reached.
    queue.signal();
    waiter.join();
    EXPECT_TRUE(queue.empty());
}

} // namespace
