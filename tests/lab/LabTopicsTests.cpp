#include "lab/codec/LabTopics.h"

#include <gtest/gtest.h>

namespace kxsys::lab {
namespace {

TEST(LabTopics, EachTopicAStationWritesReadsBackAsWhatItNames) {
    const std::string root = "site/zuvornsys";
    const auto status = parseLabTopic(root, statusTopic(root, "alpha"));
    ASSERT_TRUE(status);
    EXPECT_EQ(status->kind, TopicKind::Status);
    EXPECT_EQ(status->station, "alpha");
    const auto device = parseLabTopic(root, deviceTopic(root, "alpha", "00001a2b"));
    ASSERT_TRUE(device);
    EXPECT_EQ(device->kind, TopicKind::Device);
    EXPECT_EQ(device->item, "00001a2b");
    EXPECT_EQ(parseLabTopic(root, eventsTopic(root, "b-2"))->kind, TopicKind::Events);
    EXPECT_EQ(parseLabTopic(root, sessionTopic(root, "b-2"))->kind, TopicKind::Session);
    EXPECT_EQ(sessionFilter(root), "site/zuvornsys/+/session");
    EXPECT_EQ(statusFilter(root), "site/zuvornsys/+/status");
    EXPECT_EQ(devicesFilter(root, "alpha"), "site/zuvornsys/alpha/devices/+");
}

TEST(LabTopics, TopicsNoStationWritesAreNotLabTopics) {
    for (const char *topic : {"zuvornsys", "zuvornsys/alpha", "zuvornsys/alpha/state", "zuvornsys/alpha/status/x", "zuvornsys/alpha/session/x",
                              "zuvornsys/alpha/devices", "zuvornsys/alpha/devices/", "zuvornsys/alpha/devices/1/2",
                              "zuvornsys/al pha/status", "zuvornsysx/alpha/status", "other/alpha/status",
                              "zuvornsys//status"})
        EXPECT_FALSE(parseLabTopic("zuvornsys", topic)) << topic;
}

TEST(LabTopics, ARootIsLevelsWithoutWildcards) {
    for (const char *root : {"zuvornsys", "site/lab-2"})
        EXPECT_TRUE(isRootTopic(root)) << root;
    // An empty level is refused at the start, the end and in the middle alike.
    for (const char *root : {"", "/lab", "lab/", "a//b", "lab/#", "+", "$SYS"})
        EXPECT_FALSE(isRootTopic(root)) << root;
}

} // namespace
} // namespace kxsys::lab
