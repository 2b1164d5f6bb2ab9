// What the lab makes of messages no station of its own writes: each hostile payload a table
// case with its kind and warning, and the pool's batches applied in their order however the
// reading interleaves.
#include "lab/codec/LabMessage.h"
#include "lab/model/MessagePool.h"
#include "lab/model/WarningLimit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>

#ifdef __linux__
#include <sched.h>
#endif

namespace kxsys::lab {
namespace {

struct MessageCase {
    const char *name;
    std::string topic;
    std::string payload;
    LabMessage::Kind kind;
    std::string warning; // a part of it; empty when none is expected
};

const std::string kStatus = "zuvornsys/alpha/status";

TEST(HostileMessage, EachIsReadAsWhatItIsOrSkippedWithOneBoundedWarning) {
    // The sizes sit around the limits: 17 brackets are one more than the 16 allowed, while 100
    // brackets inside a string count for nothing. The 300 * 1024 letters plus 29 bytes of JSON
    // around them are still reported as 300 KB.
    const MessageCase cases[] = {
        {"status", kStatus, R"({"state":"online","since":"T","expert":{"name":"z","version":"1"},"x":[1,{"y":2}]})",
         LabMessage::Kind::Status, ""},
        {"will", kStatus, R"({"state":"offline","since":null})", LabMessage::Kind::Status, ""},
        {"not JSON", kStatus, "{", LabMessage::Kind::Junk, "not a station's status"},
        {"an array", kStatus, "[1]", LabMessage::Kind::Junk, "not a station's status"},
        {"no since", kStatus, R"({"state":"online"})", LabMessage::Kind::Junk, "not a station's status"},
        {"state with a control", kStatus, "{\"state\":\"\\u001b[2J\",\"since\":null}", LabMessage::Kind::Junk,
         "(state '\\x1b[2J')"},
        {"state an object", kStatus, R"({"state":{},"since":null})", LabMessage::Kind::Junk, "not a station's status"},
        {"nested 17 deep", kStatus, std::string(17, '[') + std::string(17, ']'), LabMessage::Kind::Junk,
         "JSON nested more than 16 deep"},
        {"brackets in strings do not nest",  kStatus,
         R"({"state":"online","since":")" + std::string(100, '[') + R"("})", LabMessage::Kind::Status, ""},
        {"over the limit", kStatus, R"({"state":"online","since":")" + std::string(300 * 1024, 's') + R"("})",
         LabMessage::Kind::Junk, "a message of 300 KB, more than the limit of 256 KB (--max-message)"},
        {"device of another station", "zuvornsys/bravo/devices/00002b01",
         R"({"item":"00002b01","properties":{},"station":"\u001b]52;c;eA==\u0007alpha","since":"T"})",
         LabMessage::Kind::Junk, "station '\\x1b]52;c;eA==\\x07alpha'"},
        {"a 60,000-character topic", "zuvornsys/" + std::string(60000, 't'), "x", LabMessage::Kind::Junk,
         "not a topic a station publishes"},
    };
    for (const MessageCase &c : cases) {
        SCOPED_TRACE(c.name);
        const LabMessage message = readLabMessage("zuvornsys", c.topic, c.payload, {});
        EXPECT_EQ(message.kind, c.kind) << message.warning;
        if (!c.warning.empty()) {
            EXPECT_NE(message.warning.find(c.warning), std::string::npos) << message.warning;
        }
        // Holds for every case, so even the 60,000-character topic must be cut short in its
        // warning.
        EXPECT_LE(message.warning.size(), 400u);
        EXPECT_EQ(message.warning.find('\x1b'), std::string::npos);
    }
}

TEST(HostileMessage, WarningsAreTheFirstFewOfEachStationThenACount) {
    WarningLimit limit;
    size_t printed = 0;
    for (int i = 0; i < 10; ++i)
        printed += limit.admit("alpha");
    EXPECT_EQ(printed, WarningLimit::kPerStation);
    // Each name is new, so the limit per station does not stop these, only the one over all
    // stations. The total still includes what alpha was allowed.
    for (int i = 0; i < 50000; ++i)
        printed += limit.admit("s" + std::to_string(i));
    EXPECT_EQ(printed, WarningLimit::kInAll);
    const std::optional<std::string> count = limit.heldBack();
    ASSERT_TRUE(count);
    // 50,010 messages were offered in all, so the count held back is that number less kInAll.
    EXPECT_NE(count->find(std::to_string(10 + 50000 - WarningLimit::kInAll) + " more messages"), std::string::npos)
        << *count;
    EXPECT_FALSE(limit.heldBack()); // said once
}

TEST(MessagePool, BatchesAreAppliedInTheirOrderHoweverTheirReadingInterleaves) {
    // Declared before the pool, and so destroyed after it: the pool's callback uses both by
    // reference.
    std::mutex mutex;
    std::vector<std::string> applied;
    MessagePool pool(
        [&](const MessageBatch &batch, const MessagePool::InOrder &inOrder) {
            // Earlier batches take longest to read: read in any order, they finish backwards.
            std::this_thread::sleep_for(std::chrono::milliseconds(batch.sequence < 8 ? 40 - 5 * batch.sequence : 0));
            // The sleep falls from 40 ms for sequence 0 to 5 ms for sequence 7, and the test on 8
            // keeps the subtraction from going below zero. The mutex protects only the vector; the
            // order has to come from inOrder.
            inOrder([&] {
                std::lock_guard<std::mutex> guard(mutex);
                for (size_t i = 0; i < batch.size(); ++i)
                    applied.push_back(std::string(batch.topic(i)) + " " + std::string(batch.payload(i)));
            });
        },
        4);
    // Payloads of every size up to a few KB: batches end on their count or on their bytes.
    std::vector<std::string> pushed;
    // Each topic carries its index, so a lost, doubled or swapped message shows up in the
    // comparison. Payload lengths climb by 37 and wrap at 3000: message 0 is empty, 81 has 2997
    // bytes and 82 has 34.
    for (int i = 0; i < 256 * 12 + 7; ++i) {
        const std::string topic = "t" + std::to_string(i);
        const std::string payload(size_t(i * 37 % 3000), char('a' + i % 26));
        pushed.push_back(topic + " " + payload);
        pool.push(topic, payload);
    }
    // The comparison below reads applied without the mutex, so every batch must have been applied
    // by the time this returns.
    pool.drain();
    EXPECT_EQ(applied, pushed);
}

#ifdef __linux__
// A process held to fewer CPUs than the machine has reads with as many threads as it may use.
TEST(MessagePool, ReadsWithNoMoreThreadsThanTheProcessMayUse) {
    cpu_set_t before;
    ASSERT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
    // CPU 0 may be outside the allowed set, so the lowest CPU that is in it is looked up; a
    // running thread has at least one, which ends the loop.
    int first = 0;
    while (!CPU_ISSET(first, &before))
        ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    // Kept for later instead of checked here, so that the old affinity is restored before the
    // expectations are evaluated.
    const size_t onOne = MessagePool::defaultThreads();
    ASSERT_EQ(sched_setaffinity(0, sizeof before, &before), 0);
    EXPECT_EQ(onOne, 1u);
    // One CPU is left over for other work, within 1 to 4 threads: 8 CPUs give 4, 3 give 2, and 1
    // gives 1 instead of 0.
    EXPECT_EQ(MessagePool::defaultThreads(), std::clamp<size_t>(size_t(CPU_COUNT(&before)) - 1, 1, 4));
}
#endif

} // namespace
} // namespace kxsys::lab
