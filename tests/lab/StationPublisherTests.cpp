#include "lab/station/StationPublisher.h"

#include "report/JsonOutput.h"

#include <gtest/gtest.h>

namespace kxsys::lab {
namespace {

DeviceRecord board(const std::string &item, const std::string &serial) {
    DeviceRecord device;
    device.item = item;
    // The properties appear in the JSON in this order, under the names of their tags. The location
    // of -1 checks that a signed value keeps its sign.
    device.properties = {{kTagBusClass, kxSysTypeULong, uint32_t(1)},
                         {kTagSerialNumber, kxSysTypeString, serial},
                         {kTagLocationNumber, kxSysTypeLong, int32_t(-1)}};
    return device;
}

std::vector<std::string> topicsOf(const std::vector<Outgoing> &messages) {
    std::vector<std::string> topics;
    // In MQTT an empty retained payload deletes the retained message, so the suffix lets a test
    // tell a deletion from a publication on the same topic.
    for (const Outgoing &message : messages)
        topics.push_back(message.topic + (message.payload.empty() ? " (cleared)" : ""));
    return topics;
}

PublisherIdentity run(const std::string &instance, const std::string &started) {
    return PublisherIdentity{instance, started, "bench-host", "", ""};
}

LabMessage readBack(const Outgoing &message) { return readLabMessage("lab", message.topic, message.payload); }

class StationPublisherTest : public ::testing::Test {
protected:
    StationPublisher publisher{"lab", "alpha", ExpertIdentity{"{id}", "ZU-VORN", "zu", "16.0"},
                               run("1111", "2026-01-02T00:00:00Z")};

    // What another run of the station writes as its status.
    static LabMessage otherStatus(const std::string &instance, const std::string &started, bool online = true,
                                  const std::string &replaces = "") {
        PublisherIdentity other = run(instance, started);
        other.replaces = replaces;
        other.session = "9999";
        return readLabMessage("lab", "lab/alpha/status",
                              online ? onlineStatus("T9", ExpertIdentity{}, 0, other) : willStatus(other));
    }
};

TEST_F(StationPublisherTest, TheMessagesAreTheExactBytesTheLabReads) {
    publisher.setPresent({board("00001a2b", "01A2B3C4")}, "2026-01-02T03:04:05Z");
    const std::vector<Outgoing> out = publisher.connected("2026-01-02T03:04:06.500000Z", "5e55");
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0].topic, "lab/alpha/status");
    EXPECT_EQ(out[0].payload, R"({"state":"online","since":"2026-01-02T03:04:06.500000Z",)"
                              R"("expert":{"name":"ZU-VORN","version":"16.0"},"devices":1,"session":"5e55",)"
                              R"("instance":"1111","started":"2026-01-02T00:00:00Z","host":"bench-host"})");
    // The session record is the same status, where the will does not overwrite it.
    EXPECT_EQ(out[1].topic, "lab/alpha/session");
    EXPECT_EQ(out[1].payload, out[0].payload);
    EXPECT_EQ(out[2].topic, "lab/alpha/devices/00001a2b");
    EXPECT_EQ(out[2].payload, R"({"item":"00001a2b","properties":{"kTagBusClass":1,"kTagSerialNumber":"01A2B3C4",)"
                              R"("kTagLocationNumber":-1},"station":"alpha","since":"2026-01-02T03:04:05Z",)"
                              R"("session":"5e55"})");
    EXPECT_TRUE(out[0].retain && out[1].retain && out[2].retain);
    EXPECT_EQ(publisher.will().payload, R"({"state":"offline","since":null,"instance":"1111",)"
                                        R"("started":"2026-01-02T00:00:00Z","host":"bench-host"})");
    EXPECT_EQ(publisher.stopping("T").payload, R"({"state":"offline","since":"T","devices":1,"session":"5e55",)"
                                               R"("instance":"1111","started":"2026-01-02T00:00:00Z","host":"bench-host"})");
    const std::vector<Outgoing> removal = publisher.removal("00001a2b", "T2");
    ASSERT_EQ(removal.size(), 4u);
    EXPECT_EQ(removal[1].payload, R"({"event":"removal","item":"00001a2b","time":"T2"})");
    EXPECT_FALSE(removal[1].retain);
    // Read back, the status and the device name the same session, and the count.
    const LabMessage status = readBack(out[0]);
    EXPECT_EQ(status.status.session, "5e55");
    EXPECT_EQ(status.status.devices, std::optional<size_t>(1));
    EXPECT_EQ(status.status.instance, "1111");
    EXPECT_EQ(readBack(out[1]).kind, LabMessage::Kind::Session);
    EXPECT_EQ(readBack(out[1]).status.devices, std::optional<size_t>(1));
    EXPECT_EQ(readBack(out[2]).device.session, "5e55");
}

TEST_F(StationPublisherTest, ChangesWhileAwayAreNotReplayedButTheNextConnectionPublishesTheState) {
    publisher.setPresent({board("00000001", "1"), board("00000002", "2")}, "T0");
    publisher.connected("T1", "s1");
    publisher.disconnected();
    EXPECT_TRUE(publisher.arrival(board("00000003", "3"), "T2").empty());
    EXPECT_TRUE(publisher.removal("00000001", "T3").empty());
    const std::vector<Outgoing> out = publisher.connected("T4", "s2");
    EXPECT_EQ(topicsOf(out), (std::vector<std::string>{"lab/alpha/status", "lab/alpha/session",
                                                       "lab/alpha/devices/00000002", "lab/alpha/devices/00000003"}));
    EXPECT_NE(out[0].payload.find(R"("devices":2)"), std::string::npos);
    EXPECT_NE(out[3].payload.find(R"("since":"T2")"), std::string::npos); // when it was first seen
    EXPECT_EQ(readBack(out[3]).device.session, "s2");                     // ... under the new session
}

TEST_F(StationPublisherTest, ADeviceMessageOfAnotherSessionIsAnsweredAtOnce) {
    publisher.setPresent({board("00000002", "2")}, "T0");
    const std::vector<Outgoing> first = publisher.connected("T1", "s1");
    const std::vector<Outgoing> now = publisher.connected("T2", "s2");
    // Left behind by the older connection: a device gone meanwhile is cleared, a present one
    // (the broker's older copy, delivered after the new one) is published again.
    LabMessage gone = readLabMessage("lab", "lab/alpha/devices/00000001",
                                     devicePayload(board("00000001", "1"), "alpha", "T0", "s1"));
    EXPECT_EQ(topicsOf(publisher.seen(gone).out), (std::vector<std::string>{"lab/alpha/devices/00000001 (cleared)"}));
    const OwnTopicReaction again = publisher.seen(readBack(first[2]));
    ASSERT_EQ(again.out.size(), 1u);
    EXPECT_EQ(again.out[0].payload, now[2].payload);
    // Its own messages read back, and clears of absent devices, need nothing.
    for (const Outgoing &own : now)
        EXPECT_TRUE(publisher.seen(readBack(own)).out.empty()) << own.topic;
    EXPECT_TRUE(publisher.seen(readLabMessage("lab", "lab/alpha/devices/00000001", "")).out.empty());
    // A clear of a present device (another writer) is answered by the device.
    EXPECT_EQ(publisher.seen(readLabMessage("lab", "lab/alpha/devices/00000002", "")).out.size(), 1u);
    // While disconnected nothing is answered.
    publisher.disconnected();
    EXPECT_TRUE(publisher.seen(gone).out.empty());
}

TEST_F(StationPublisherTest, AStatusThatIsNotItsOwnIsAnsweredByItsOwn) {
    publisher.setPresent({}, "T0");
    const std::vector<Outgoing> first = publisher.connected("T1", "s1");
    publisher.connected("T2", "s2");
    const struct {
        const char *what;
        LabMessage status;
    } cases[] = {
        {"its own will, from an older connection", readLabMessage("lab", "lab/alpha/status", publisher.will().payload)},
        {"its own older connection's status", readBack(first[0])},
        {"the status deleted", readLabMessage("lab", "lab/alpha/status", "")},
        {"another run's will", otherStatus("2222", "2026-01-01T00:00:00Z", false)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        LabMessage status = c.status;
        if (status.kind == LabMessage::Kind::Other)
            status.kind = LabMessage::Kind::Status; // an empty status reads as nothing to show
        const OwnTopicReaction reaction = publisher.seen(status);
        EXPECT_EQ(topicsOf(reaction.out), (std::vector<std::string>{"lab/alpha/status", "lab/alpha/session"}));
        for (const Outgoing &again : reaction.out) {
            EXPECT_EQ(readBack(again).status.session, "s2");
            EXPECT_TRUE(readBack(again).status.online);
        }
        EXPECT_EQ(reaction.stop, OwnTopicReaction::Stop::No);
    }
    // An older connection's session record, or another run's, is answered by its own.
    const OwnTopicReaction record = publisher.seen(readBack(first[1]));
    EXPECT_EQ(topicsOf(record.out), (std::vector<std::string>{"lab/alpha/session"}));
    EXPECT_EQ(readBack(record.out[0]).status.session, "s2");
}

TEST_F(StationPublisherTest, OfTwoRunsOnlineTheOneThatStartedLaterYieldsAndAReplacedOneStops) {
    publisher.setPresent({}, "T0");
    publisher.connected("T1", "s1");
    const OwnTopicReaction later = publisher.seen(otherStatus("2222", "2026-01-03T00:00:00Z"));
    EXPECT_EQ(later.stop, OwnTopicReaction::Stop::No);
    EXPECT_EQ(topicsOf(later.out), (std::vector<std::string>{"lab/alpha/status", "lab/alpha/session"})); // its own again
    EXPECT_EQ(later.note, "alpha is also published by host bench-host (online since T9), which started later and stops");

    const OwnTopicReaction earlier = publisher.seen(otherStatus("0000", "2026-01-01T00:00:00Z"));
    EXPECT_EQ(earlier.stop, OwnTopicReaction::Stop::Yielded);
    EXPECT_TRUE(earlier.out.empty());
    EXPECT_EQ(earlier.note, "alpha is also published by host bench-host (online since T9), which started first; stopping");

    const OwnTopicReaction replaced = publisher.seen(otherStatus("3333", "2026-01-03T00:00:00Z", true, "1111"));
    EXPECT_EQ(replaced.stop, OwnTopicReaction::Stop::Replaced);
    EXPECT_EQ(replaced.note, "alpha was taken over by host bench-host (online since T9); stopping");
}

TEST_F(StationPublisherTest, ARunRefusesAStationOnlineUnderAnotherUnlessItReplacesIt) {
    EXPECT_EQ(publisher.refusalFor(std::nullopt, false), std::nullopt);
    EXPECT_EQ(publisher.refusalFor(otherStatus("2222", "T", false).status, false), std::nullopt); // offline
    const StationStatus online = otherStatus("2222", "2026-01-01T00:00:00Z").status;
    EXPECT_EQ(publisher.refusalFor(online, false),
              "alpha is already published by host bench-host (online since T9); stop that one, or take the station "
              "over with --replace");
    EXPECT_EQ(publisher.refusalFor(online, true), std::nullopt);
    publisher.setPresent({}, "T0");
    const std::vector<Outgoing> out = publisher.connected("T1", "s1");
    EXPECT_EQ(readBack(out[0]).status.replaces, "2222");
    // The one it replaced, still online for a moment, started first but does not make it yield.
    EXPECT_EQ(publisher.seen(otherStatus("2222", "2026-01-01T00:00:00Z")).stop, OwnTopicReaction::Stop::No);
}

TEST_F(StationPublisherTest, AHostileStatusIsBoundedInTheLinesThatNameIt) {
    StationStatus hostile;
    hostile.online = true;
    hostile.instance = "2222";
    hostile.host = "evil\x1b[2J" + std::string(200, 'h') + "\nforged";
    const std::string text = publisherText(hostile);
    EXPECT_EQ(text.find('\x1b'), std::string::npos);
    EXPECT_EQ(text.find('\n'), std::string::npos);
    EXPECT_LE(text.size(), 80u);
}

TEST_F(StationPublisherTest, LiveChangesGoOutDeviceFirstThenEventThenCount) {
    publisher.setPresent({}, "T0");
    publisher.connected("T1", "s1");
    const std::vector<Outgoing> arrival = publisher.arrival(board("00000005", "5"), "T2");
    EXPECT_EQ(topicsOf(arrival), (std::vector<std::string>{"lab/alpha/devices/00000005", "lab/alpha/events",
                                                           "lab/alpha/status", "lab/alpha/session"}));
    EXPECT_EQ(arrival[1].payload, R"({"event":"arrival","item":"00000005","time":"T2"})");
    // A device that changed is republished without a new count.
    EXPECT_EQ(publisher.arrival(board("00000005", "6"), "T3").size(), 2u);
    EXPECT_TRUE(publisher.removal("0000dead", "T4").empty()); // never published
    EXPECT_EQ(topicsOf(publisher.removal("00000005", "T5")).front(), "lab/alpha/devices/00000005 (cleared)");
}

} // namespace
} // namespace kxsys::lab
