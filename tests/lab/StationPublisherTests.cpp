#include "lab/station/StationPublisher.h"

#include "report/JsonOutput.h"

#include <gtest/gtest.h>

namespace kxsys::lab {
namespace {

DeviceRecord board(const std::string &item, const std::string &serial) {
    DeviceRecord device;
    device.item = item;
    device.properties = {{kTagBusClass, kxSysTypeULong, uint32_t(1)},
                         {kTagSerialNumber, kxSysTypeString, serial},
                         {kTagLocationNumber, kxSysTypeLong, int32_t(-1)}};
    return device;
}

std::vector<std::string> topicsOf(const std::vector<Outgoing> &messages) {
    std::vector<std::string> topics;
    for (const Outgoing &message : messages)
        topics.push_back(message.topic + (message.payload.empty() ? " (cleared)" : ""));
    return topics;
}

class StationPublisherTest : public ::testing::Test {
protected:
    StationPublisher publisher{"lab", "alpha", ExpertIdentity{"{id}", "ZU-VORN", "zu", "16.0"}};
};

TEST_F(StationPublisherTest, TheMessagesAreTheExactBytesTheLabReads) {
    publisher.setPresent({board("00001a2b", "01A2B3C4")}, "2026-01-02T03:04:05Z");
    const std::vector<Outgoing> out = publisher.connected("2026-01-02T03:04:06.500000Z");
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].topic, "lab/alpha/status");
    EXPECT_EQ(out[0].payload, R"({"state":"online","since":"2026-01-02T03:04:06.500000Z",)"
                              R"("expert":{"name":"ZU-VORN","version":"16.0"},"devices":1})");
    EXPECT_EQ(out[1].topic, "lab/alpha/devices/00001a2b");
    EXPECT_EQ(out[1].payload, R"({"item":"00001a2b","properties":{"kTagBusClass":1,"kTagSerialNumber":"01A2B3C4",)"
                              R"("kTagLocationNumber":-1},"station":"alpha","since":"2026-01-02T03:04:05Z"})");
    EXPECT_TRUE(out[0].retain && out[1].retain);
    EXPECT_EQ(publisher.will().payload, R"({"state":"offline","since":null})");
    EXPECT_EQ(publisher.stopping("T").payload, R"({"state":"offline","since":"T"})");
    const std::vector<Outgoing> removal = publisher.removal("00001a2b", "T2");
    ASSERT_EQ(removal.size(), 3u);
    EXPECT_EQ(removal[1].payload, R"({"event":"removal","item":"00001a2b","time":"T2"})");
    EXPECT_FALSE(removal[1].retain);
}

TEST_F(StationPublisherTest, ChangesWhileAwayAreNotReplayedButTheNextConnectionPublishesTheState) {
    publisher.setPresent({board("00000001", "1"), board("00000002", "2")}, "T0");
    publisher.connected("T1");
    publisher.disconnected();
    EXPECT_TRUE(publisher.arrival(board("00000003", "3"), "T2").empty());
    EXPECT_TRUE(publisher.removal("00000001", "T3").empty());
    const std::vector<Outgoing> out = publisher.connected("T4");
    EXPECT_EQ(topicsOf(out), (std::vector<std::string>{"lab/alpha/status", "lab/alpha/devices/00000002",
                                                       "lab/alpha/devices/00000003"}));
    EXPECT_NE(out[0].payload.find(R"("devices":2)"), std::string::npos);
    EXPECT_NE(out[2].payload.find(R"("since":"T2")"), std::string::npos); // when it was first seen
}

TEST_F(StationPublisherTest, RetainedDevicesNoLongerPresentAreClearedOnceTheRetainedSetIsRead) {
    publisher.setPresent({board("00000002", "2")}, "T0");
    publisher.connected("T1");
    publisher.retainedDeviceSeen("00000001"); // left while the station was away
    publisher.retainedDeviceSeen("00000002");
    publisher.retainedDeviceSeen("00000003"); // ... and this one arrives before the set is read
    publisher.arrival(board("00000003", "3"), "T2");
    EXPECT_EQ(topicsOf(publisher.retainedSetComplete()), (std::vector<std::string>{"lab/alpha/devices/00000001 (cleared)"}));
    EXPECT_TRUE(publisher.retainedSetComplete().empty());
    publisher.retainedDeviceSeen("00000009"); // a live message after the set: not stale
    EXPECT_TRUE(publisher.retainedSetComplete().empty());
}

TEST_F(StationPublisherTest, LiveChangesGoOutDeviceFirstThenEventThenCount) {
    publisher.setPresent({}, "T0");
    publisher.connected("T1");
    const std::vector<Outgoing> arrival = publisher.arrival(board("00000005", "5"), "T2");
    EXPECT_EQ(topicsOf(arrival), (std::vector<std::string>{"lab/alpha/devices/00000005", "lab/alpha/events",
                                                           "lab/alpha/status"}));
    EXPECT_EQ(arrival[1].payload, R"({"event":"arrival","item":"00000005","time":"T2"})");
    // A device that changed is republished without a new count.
    EXPECT_EQ(publisher.arrival(board("00000005", "6"), "T3").size(), 2u);
    EXPECT_TRUE(publisher.removal("0000dead", "T4").empty()); // never published
    EXPECT_EQ(topicsOf(publisher.removal("00000005", "T5")).front(), "lab/alpha/devices/00000005 (cleared)");
}

} // namespace
} // namespace kxsys::lab
