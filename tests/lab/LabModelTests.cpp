#include "lab/codec/StationMessages.h"
#include "lab/model/LabState.h"
#include "lab/view/LabOutput.h"
#include "lab/view/TerminalOutlet.h"
#include "report/DeviceJson.h"
#include "report/Inventory.h"
#include "report/TextColumns.h"
#include "text/TerminalText.h"

#include "filter/WhereCondition.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <cstdio>
#include <sstream>
#include <tuple>

namespace kxsys::lab {
namespace {

DeviceRecord board(const std::string &item, uint32_t vendor) {
    DeviceRecord device;
    device.item = item;
    device.properties = {{kTagBusClass, kxSysTypeULong, uint32_t(1)},
                         {kTagVendorId, kxSysTypeULong, vendor},
                         {kTagVendorName, kxSysTypeString, std::string("Varnholt")},
                         {kTagSerialNumber, kxSysTypeString, std::string("00C0FFEE")},
                         {kTagLocationNumber, kxSysTypeLong, int32_t(2)},
                         {kTagPciLocationA, kxSysTypeULong, uint32_t(3)},
                         {kTagPciLocationB, kxSysTypeULong, uint32_t(0)},
                         {kTagPciLocationC, kxSysTypeULong, uint32_t(1)},
                         {0x1234567, kxSysTypeLong, int32_t(-5)}};
    return device;
}

LabMessage read(const std::string &topic, const std::string &payload) { return readLabMessage("zuvornsys", topic, payload); }

LabMessage deviceMessage(const std::string &station, const DeviceRecord &device, const std::string &since = "T",
                         const std::string &session = "") {
    return read("zuvornsys/" + station + "/devices/" + device.item, devicePayload(device, station, since, session));
}

LabMessage sessionDevice(const std::string &station, const std::string &item, const std::string &session) {
    return deviceMessage(station, board(item, 1), "T", session);
}

// A status of today's kxsys: its session and how many devices that session has.
LabMessage sessionStatus(const std::string &station, const std::string &session, size_t devices,
                         const std::string &since = "T") {
    PublisherIdentity publisher{"run-" + station, "T0", "host", "", session};
    return read("zuvornsys/" + station + "/status", onlineStatus(since, ExpertIdentity{"", "ZU", "", "1"}, devices, publisher));
}

// The model, with the changes it tells written down as "KIND station/item".
struct ToldLab {
    LabState lab{"zuvornsys"};
    std::vector<std::string> told;
    const LabState::ChangeSink sink = [this](const LabChange &change) {
        static const char *const kKinds[] = {"online", "offline", "arrival", "removal", "changed"};
        std::string text = std::string(kKinds[int(change.kind)]) + " " + change.station;
        if (!change.item.empty())
            text += "/" + change.item;
        if (change.device) {
            EXPECT_EQ(change.device->item, change.item);
        }
        told.push_back(text);
    };

    std::vector<std::string> take(LabMessage message) {
        told.clear();
        lab.take(std::move(message), &sink);
        return told;
    }
};

using Told = std::vector<std::string>;

// A status as a station of an older kxsys wrote it: no session.
LabMessage statusMessage(const std::string &station, bool online) {
    return read("zuvornsys/" + station + "/status",
                online ? R"({"state":"online","since":"T","expert":{"name":"ZU","version":"1"},"devices":1})"
                       : R"({"state":"offline","since":null})");
}

TEST(LabMessage, AStationsDeviceReadsBackToTheInventoryLineTheStationWouldPrint) {
    const DeviceRecord device = board("00001a2b", 0x1D7A);
    const LabMessage message = deviceMessage("alpha", device);
    ASSERT_EQ(message.kind, LabMessage::Kind::Device) << message.warning;
    for (size_t i = 0; i < kInventoryColumns.size(); ++i)
            EXPECT_EQ(message.device.line[i], columnText(device, kInventoryColumns[i])) << columnName(kInventoryColumns[i]);
    EXPECT_EQ(message.device.line[5], "3/0/1, chassis 2");
    EXPECT_EQ(message.device.line[6], "0x1D7A"); // then the CSV's vendor_id, vendor_name, product_id, product_name
    EXPECT_EQ(message.device.line[7], "Varnholt");
    EXPECT_EQ(message.device.line[8], "");
    EXPECT_EQ(message.device.since, "T");
    EXPECT_EQ(Json::parse(message.device.properties), deviceJson(device)["properties"]);
    const auto selects = [&message](const char *condition) {
        return isSelected(LabSelection{{}, {}, {parseWhereCondition(condition)}}, message.device);
    };
    EXPECT_TRUE(selects("vendor=0x1D7A"));
    EXPECT_FALSE(selects("vendor=0x2E4C"));
    EXPECT_TRUE(selects("kTagLocationNumber=2"));
}

// The properties are kept as the station wrote them, whatever their strings hold, and with what
// the reader reads otherwise (a number as written).
TEST(LabMessage, APropertiesTextIsThePublishedObjectExactly) {
    const std::string properties = R"({ "kTagVendorName" : "a}\"{[\\", "0x1234567" :  -5e0})";
    const std::string payload = R"({"note":{"properties":{}},"item":"00000001", "properties" : )" + properties +
                                R"(,"station":"alpha","since":"T"})";
    const LabMessage message = readLabMessage("zuvornsys", "zuvornsys/alpha/devices/00000001", payload);
    ASSERT_EQ(message.kind, LabMessage::Kind::Device) << message.warning;
    EXPECT_EQ(message.device.properties, properties);
}

TEST(LabMessage, WhatNoStationWritesIsJunkNamingTheTopic) {
    const std::string valid = devicePayload(board("00000001", 1), "alpha", "T", "s1");
    const std::pair<std::string, std::string> cases[] = {
        {"zuvornsys/alpha/devices/00000001", "not json"},
        {"zuvornsys/alpha/devices/00000001", "[1, 2]"},
        {"zuvornsys/alpha/devices/00000002", valid}, // another item's message
        {"zuvornsys/bravo/devices/00000001", valid}, // another station's
        {"zuvornsys/alpha/devices/00000001", R"({"item":"00000001","properties":{"kTagBusClass":"pci"}})"},
        {"zuvornsys/alpha/devices/00000001", R"({"item":"00000001","properties":{"kTagNoSuchTag":1}})"},
        {"zuvornsys/alpha/devices/00000001", R"({"item":"00000001","properties":{"kTagBusClass":[1]},"station":"alpha"})"},
        {"zuvornsys/alpha/devices/00000001", R"({"properties":{},"station":"alpha"})"},
        {"zuvornsys/alpha/devices/00000001", R"({"item":"00000001","properties":{},"station":"alpha"} x)"},
        {"zuvornsys/alpha/status", R"({"state":"sleeping","since":null})"},
        {"zuvornsys/alpha/status", R"({"since":"T"})"},
        {"zuvornsys/alpha/stat", "{}"},
    };
    for (const auto &[topic, payload] : cases) {
        const LabMessage message = read(topic, payload);
        EXPECT_EQ(message.kind, LabMessage::Kind::Junk) << topic << " " << payload;
        EXPECT_NE(message.warning.find(topic), std::string::npos) << message.warning;
    }
    EXPECT_EQ(read("zuvornsys/alpha/devices/00000001", "").kind, LabMessage::Kind::DeviceCleared);
    // Members the form does not know are skipped, whatever they hold.
    EXPECT_EQ(read("zuvornsys/alpha/devices/00000001",
                   R"({"item":"00000001","note":{"a":[1,{"b":null}]},"properties":{"0x1234":-1},"station":"alpha"})")
                  .kind,
              LabMessage::Kind::Device);
    EXPECT_EQ(read("zuvornsys/alpha/events", "{}").kind, LabMessage::Kind::Other);
}

// The fields a station of today writes are read in the one pass; a member of the wrong type,
// or one of the same name inside another object, is not taken for them.
TEST(LabMessage, AStatusReadsItsSessionCountAndInstanceOnlyWhereTheyBelong) {
    const LabMessage full = read("zuvornsys/alpha/status",
                                 R"({"state":"online","since":"T","session":"s1","devices":2,"instance":"i1",)"
                                 R"("started":"T0","host":"bench","replaces":"i0","expert":{"name":"ZU","version":"1"}})");
    ASSERT_EQ(full.kind, LabMessage::Kind::Status);
    EXPECT_EQ(std::make_tuple(full.status.session, full.status.devices, full.status.instance, full.status.started,
                              full.status.host, full.status.replaces, full.status.expertName),
              std::make_tuple(std::string("s1"), std::optional<size_t>(2), std::string("i1"), std::string("T0"),
                              std::string("bench"), std::string("i0"), std::string("ZU")));
    for (const char *payload : {R"({"state":"online","since":"T","session":7,"devices":-1})",
                                R"({"state":"online","since":"T","devices":"2","session":null})",
                                R"({"state":"online","since":"T","devices":1.5})",
                                R"({"state":"online","since":"T","note":{"session":"s9","devices":4},"x":[{"devices":3}]})",
                                R"({"state":"online","since":"T","expert":{"session":"s9","devices":4}})"}) {
        const LabMessage message = read("zuvornsys/alpha/status", payload);
        ASSERT_EQ(message.kind, LabMessage::Kind::Status) << payload;
        EXPECT_EQ(message.status.session, "") << payload;
        EXPECT_EQ(message.status.devices, std::nullopt) << payload;
    }
}

TEST(LabState, TellsArrivalsChangesRemovalsAndStatesButNotRepublishedDevices) {
    ToldLab lab;
    EXPECT_EQ(lab.take(statusMessage("alpha", true)), Told{"online alpha"});
    EXPECT_EQ(lab.take(statusMessage("alpha", true)), Told{});
    EXPECT_EQ(lab.take(deviceMessage("alpha", board("00000001", 1))), Told{"arrival alpha/00000001"});
    EXPECT_EQ(lab.take(deviceMessage("alpha", board("00000001", 1))), Told{}); // after a reconnect
    EXPECT_EQ(lab.take(deviceMessage("alpha", board("00000001", 2))), Told{"changed alpha/00000001"});
    const std::optional<DeviceRecord> changed = labDeviceRecord(lab.lab.stations().at("alpha").devices.at("00000001"));
    ASSERT_TRUE(changed);
    EXPECT_EQ(std::get<uint32_t>(changed->properties[1].value), 2u);
    EXPECT_EQ(lab.take(statusMessage("alpha", false)), Told{"offline alpha"});
    const LabStation &alpha = lab.lab.stations().at("alpha");
    EXPECT_TRUE(alpha.lost);
    EXPECT_FALSE(alpha.since);
    EXPECT_EQ(alpha.devices.size(), 1u); // the last known while offline
    EXPECT_EQ(lab.take(read("zuvornsys/alpha/devices/00000001", "")), Told{"removal alpha/00000001"});
    EXPECT_EQ(lab.take(read("zuvornsys/alpha/devices/00000001", "")), Told{});
    EXPECT_EQ(lab.take(deviceMessage("bravo", board("00000002", 1))), Told{"arrival bravo/00000002"});
    EXPECT_EQ(lab.lab.stations().at("bravo").state, StationState::Unknown);
}

TEST(LabState, AChangeHoldsTheDeviceAsItWasAndAsItIs) {
    LabState lab("zuvornsys");
    lab.take(deviceMessage("alpha", board("00000001", 1), "T1"), nullptr);
    std::vector<std::string> seen;
    const LabState::ChangeSink sink = [&seen](const LabChange &change) {
        ASSERT_EQ(change.kind, LabChange::Kind::Changed);
        ASSERT_TRUE(change.before && change.device);
        seen = {change.before->since, change.device->since, change.time};
    };
    lab.take(deviceMessage("alpha", board("00000001", 1), "T2"), &sink);
    EXPECT_EQ(seen, (std::vector<std::string>{"T1", "T2", "T2"}));
}

TEST(LabState, AResyncFindsTheDevicesThatLeftWhileTheViewWasAway) {
    ToldLab lab;
    lab.take(statusMessage("alpha", true));
    lab.take(statusMessage("bravo", true));
    lab.take(deviceMessage("alpha", board("00000001", 1)));
    lab.take(deviceMessage("alpha", board("00000002", 1)));
    lab.take(deviceMessage("bravo", board("00000003", 1)));
    lab.lab.beginResync();
    EXPECT_EQ(lab.take(statusMessage("alpha", true)), Told{});
    lab.take(deviceMessage("alpha", board("00000002", 1)));
    EXPECT_FALSE(lab.lab.resyncWhole()); // bravo's status has not come again
    lab.told.clear();
    // A broker that lost its messages: bravo is left as it was, for its own next connection to tell.
    lab.lab.endResync(lab.sink);
    EXPECT_EQ(lab.told, Told{"removal alpha/00000001"});
    EXPECT_EQ(lab.lab.stations().at("bravo").devices.size(), 1u);
    lab.told.clear();
    lab.lab.endResync(lab.sink);
    EXPECT_EQ(lab.told, Told{});
}

// Whatever order the broker delivers a retained set in, the lab is whole only once every
// station's status and each device of its session have come.
TEST(LabState, WholeOnceEveryStationsStatusAndAllItsSessionsDevicesCameInAnyOrder) {
    const std::vector<LabMessage> messages = {
        sessionStatus("alpha", "a1", 2), sessionDevice("alpha", "00000001", "a1"), sessionDevice("alpha", "00000002", "a1"),
        sessionStatus("bravo", "b1", 1), sessionDevice("bravo", "00000003", "b1"), statusMessage("charlie", true),
    };
    std::vector<size_t> order(messages.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    size_t orders = 0;
    // Whole: a status came, and no station with a message taken has one still to come.
    const auto expectedWhole = [&](size_t taken) {
        std::set<std::string> known, missing;
        bool status = false;
        for (size_t i = 0; i < order.size(); ++i) {
            const LabMessage &message = messages[order[i]];
            (i < taken ? known : missing).insert(message.station);
            status |= i < taken && message.kind == LabMessage::Kind::Status;
        }
        for (const std::string &station : known)
            if (missing.count(station) != 0)
                return false;
        return status;
    };
    do {
        LabState lab("zuvornsys");
        for (size_t i = 0; i < order.size(); ++i) {
            EXPECT_EQ(lab.whole(), expectedWhole(i)) << "after " << i << " of " << order.size();
            lab.take(LabMessage(messages[order[i]]), nullptr);
        }
        ASSERT_TRUE(lab.whole());
        EXPECT_TRUE(lab.shortStations().empty());
        ++orders;
    } while (std::next_permutation(order.begin(), order.end()) && orders < 720);

    LabState shortLab("zuvornsys");
    shortLab.take(sessionStatus("alpha", "a1", 3), nullptr);
    shortLab.take(sessionDevice("alpha", "00000001", "a1"), nullptr);
    shortLab.take(sessionDevice("bravo", "00000003", "b1"), nullptr); // its status never came
    ASSERT_EQ(shortLab.shortStations().size(), 2u);
    EXPECT_EQ(shortLab.shortStations()[0]->sessionDevicesHeld, 1u);
    EXPECT_FALSE(shortLab.shortStations()[1]->statusSeen);
    EXPECT_FALSE(LabState("zuvornsys").whole()); // no status at all is not a whole lab
}

TEST(LabState, ADeviceOfAnOlderSessionIsNeverShownOnceTheSessionIsWhole) {
    ToldLab lab;
    // A first retained set: what an older connection left behind comes before and after.
    lab.lab.take(sessionDevice("alpha", "00000001", "old"), nullptr);
    lab.lab.take(sessionStatus("alpha", "new", 1), nullptr);
    lab.lab.take(sessionDevice("alpha", "00000002", "new"), nullptr);
    EXPECT_TRUE(lab.lab.whole());
    lab.lab.take(sessionDevice("alpha", "00000003", "old"), nullptr);
    const auto &devices = lab.lab.stations().at("alpha").devices;
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices.begin()->first, "00000002");
    EXPECT_EQ(lab.take(sessionDevice("alpha", "00000004", "old")), Told{});
    // An older copy of a present device does not replace it.
    EXPECT_EQ(lab.take(deviceMessage("alpha", board("00000002", 9), "T", "old")), Told{});
    const std::optional<DeviceRecord> kept = labDeviceRecord(devices.at("00000002"));
    ASSERT_TRUE(kept);
    EXPECT_EQ(std::get<uint32_t>(kept->properties[1].value), 1u);
}

// A station that connects again publishes everything under a new session: the view tells only
// the devices that left meanwhile, once the new session is whole.
TEST(LabState, ANewSessionTellsOnlyWhatChanged) {
    ToldLab lab;
    lab.take(sessionStatus("alpha", "s1", 2));
    lab.take(sessionDevice("alpha", "00000001", "s1"));
    lab.take(sessionDevice("alpha", "00000002", "s1"));
    EXPECT_EQ(lab.take(sessionStatus("alpha", "s2", 1)), Told{});
    EXPECT_FALSE(lab.lab.whole());
    EXPECT_EQ(lab.take(sessionDevice("alpha", "00000002", "s2")), Told{"removal alpha/00000001"});
    EXPECT_TRUE(lab.lab.whole());
    // The next session's devices may come before its status: kept aside, and taken with it.
    EXPECT_EQ(lab.take(sessionDevice("alpha", "00000002", "s3")), Told{});
    EXPECT_EQ(lab.take(sessionDevice("alpha", "00000006", "s3")), Told{});
    EXPECT_EQ(lab.lab.stations().at("alpha").devices.size(), 1u);
    EXPECT_EQ(lab.take(sessionStatus("alpha", "s3", 2)), Told{"arrival alpha/00000006"});
    EXPECT_TRUE(lab.lab.whole());
    lab.take(sessionStatus("alpha", "s2", 1)); // back to an older status: s3's devices are stale
    EXPECT_FALSE(lab.lab.whole());
    lab.take(sessionStatus("alpha", "s3", 2));
    EXPECT_TRUE(lab.lab.whole());
    // A second delivery of the same retained set tells nothing.
    EXPECT_EQ(lab.take(sessionStatus("alpha", "s3", 2)), Told{});
    EXPECT_EQ(lab.take(sessionDevice("alpha", "00000002", "s3")), Told{});
    // An arrival raises the count after its device: whole throughout.
    EXPECT_EQ(lab.take(sessionDevice("alpha", "00000005", "s3")), Told{"arrival alpha/00000005"});
    EXPECT_EQ(lab.take(sessionStatus("alpha", "s3", 3)), Told{});
    EXPECT_TRUE(lab.lab.whole());
}

// A station that died: its status is its will, which counts nothing. Its session record, the
// online status of its last connection that the will does not replace, counts its devices,
// whatever order the four messages come in; a stale device of an older session goes.
TEST(LabState, AStationWhoseStatusIsItsWillIsWholeByItsSessionRecord) {
    const PublisherIdentity run{"run-alpha", "T0", "host", "", ""};
    const LabMessage will = read("zuvornsys/alpha/status", willStatus(run));
    PublisherIdentity connection = run;
    connection.session = "s1";
    const LabMessage record =
        read("zuvornsys/alpha/session", onlineStatus("T1", ExpertIdentity{"", "ZU", "", "1"}, 2, connection));
    ASSERT_EQ(record.kind, LabMessage::Kind::Session);
    const std::vector<LabMessage> messages{will, record, sessionDevice("alpha", "00000001", "s1"),
                                           sessionDevice("alpha", "00000002", "s1")};
    for (const std::vector<size_t> &order : std::vector<std::vector<size_t>>{{0, 1, 2, 3}, {2, 0, 3, 1}, {1, 2, 3, 0}}) {
        ToldLab lab;
        lab.take(sessionDevice("alpha", "00000009", "s0")); // left behind by an older connection
        for (size_t i = 0; i < order.size(); ++i) {
            EXPECT_FALSE(lab.lab.whole()) << i;
            lab.take(messages[order[i]]);
        }
        EXPECT_TRUE(lab.lab.whole());
        const LabStation &alpha = lab.lab.stations().at("alpha");
        EXPECT_EQ(alpha.state, StationState::Offline);
        EXPECT_EQ(alpha.devices.size(), 2u);
        EXPECT_EQ(alpha.devices.count("00000009"), 0u);
    }
    // Without its record the station is short, however many devices came.
    ToldLab lab;
    lab.take(LabMessage(will));
    lab.take(sessionDevice("alpha", "00000001", "s1"));
    lab.take(sessionDevice("alpha", "00000002", "s1"));
    EXPECT_FALSE(lab.lab.whole());
    ASSERT_EQ(lab.lab.shortStations().size(), 1u);
    EXPECT_TRUE(lab.lab.shortStations().front()->countAwaited);
    // Another run's record does not count this run's will; a station of an older kxsys, whose
    // status names no run, is whole by its status as before.
    PublisherIdentity other = connection;
    other.instance = "another-run";
    lab.take(read("zuvornsys/alpha/session", onlineStatus("T1", ExpertIdentity{"", "ZU", "", "1"}, 2, other)));
    EXPECT_FALSE(lab.lab.whole());
    ToldLab older;
    older.take(read("zuvornsys/beta/status", R"({"state":"offline","since":null})"));
    EXPECT_TRUE(older.lab.whole());
}

// A client library sends again, on its next connection, what the last one left unacknowledged: a
// run's status of an earlier connection may come after the current one's, and must not bring
// back what that connection had.
TEST(LabState, ALateStatusOfAnEarlierConnectionOfTheSameRunChangesNothing) {
    ToldLab lab;
    lab.take(sessionStatus("alpha", "s1", 2, "2027-01-02T10:00:00Z"));
    lab.take(sessionDevice("alpha", "00000001", "s1"));
    lab.take(sessionDevice("alpha", "00000002", "s1"));
    lab.take(sessionStatus("alpha", "s2", 1, "2027-01-02T10:05:00Z"));
    lab.take(sessionDevice("alpha", "00000001", "s1")); // the broker's stale copy, kept aside
    EXPECT_EQ(lab.take(sessionDevice("alpha", "00000002", "s2")), Told{"removal alpha/00000001"});
    EXPECT_EQ(lab.take(sessionStatus("alpha", "s1", 2, "2027-01-02T10:00:00Z")), Told{});
    EXPECT_TRUE(lab.lab.whole());
    EXPECT_EQ(lab.lab.stations().at("alpha").session, "s2");
    EXPECT_EQ(lab.take(sessionStatus("alpha", "s2", 1, "2027-01-02T10:05:00Z")), Told{});
    // Another run's status is not ordered against this one's: it is taken as it comes.
    PublisherIdentity other{"another-run", "T9", "host", "", "s9"};
    EXPECT_EQ(lab.take(read("zuvornsys/alpha/status",
                            onlineStatus("2027-01-02T09:00:00Z", ExpertIdentity{"", "ZU", "", "1"}, 0, other))),
              Told{"removal alpha/00000002"});
}

// The terminal's watch lines, without their times: --where decides what is shown, a device that
// comes to meet it arrives and one that ceases to leaves.
TEST(TerminalOutlet, AWatchShowsTheChangesThatPassItsSelection) {
    TerminalOptions options;
    options.watch = true;
    options.where = {parseWhereCondition("vendor=0x0001")};
    options.states = {"online"};
    std::ostringstream out;
    TerminalOutlet terminal(options, {"zuvornsys", "", "mqtt://127.0.0.1:1883", out, out});
    LabState lab("zuvornsys");
    const LabState::ChangeSink sink = [&](const LabChange &change) { terminal.changed(change, lab); };
    terminal.whole(lab, true);
    const std::pair<LabMessage, const char *> steps[] = {
        {statusMessage("alpha", true), "alpha  online"},
        {deviceMessage("alpha", board("00000001", 1)), "alpha  arrival  00000001  00C0FFEE"},
        {deviceMessage("alpha", board("00000002", 2)), nullptr},             // fails --where
        {deviceMessage("alpha", board("00000002", 1)), "alpha  arrival  00000002  00C0FFEE"}, // comes to meet it
        {deviceMessage("alpha", board("00000001", 3)), "alpha  removal  00000001"},         // ceases to
        {read("zuvornsys/alpha/devices/00000001", ""), nullptr},            // was not shown
        {deviceMessage("bravo", board("00000003", 1)), nullptr},            // a station of state unknown
        {statusMessage("alpha", false), nullptr},                           // offline is not selected
    };
    std::string expected = "watching the lab on mqtt://127.0.0.1:1883 (Ctrl-C to stop)\n";
    for (const auto &[message, line] : steps) {
        lab.take(LabMessage(message), &sink);
        if (line)
            expected += std::string(line) + "\n";
    }
    terminal.stopped();
    expected += "stopped\n";
    std::string shown;
    std::istringstream lines(out.str());
    for (std::string line; std::getline(lines, line);)
        shown += line.substr(line.find("  ") + 2) + "\n"; // after the time
    EXPECT_EQ(shown, expected);
}

// A station going offline is shown as stopped (its clean stop) or lost (its will), in both forms.
TEST(TerminalOutlet, AWatchTellsAStoppedStationFromALostOne) {
    for (const bool json : {false, true}) {
        TerminalOptions options;
        options.watch = true;
        options.json = json;
        std::ostringstream out;
        TerminalOutlet terminal(options, {"zuvornsys", "", "mqtt://127.0.0.1:1883", out, out});
        LabState lab("zuvornsys");
        const LabState::ChangeSink sink = [&](const LabChange &change) { terminal.changed(change, lab); };
        for (const char *station : {"alpha", "bravo"})
            lab.take(statusMessage(station, true), &sink);
        lab.take(read("zuvornsys/alpha/status", offlineStatus("2027-01-02T09:00:00Z", 0, PublisherIdentity{})), &sink);
        lab.take(statusMessage("bravo", false), &sink);
        std::vector<std::string> shown;
        std::istringstream lines(out.str());
        for (std::string line; std::getline(lines, line);)
            shown.push_back(json ? Json::parse(line).value("offline", "-") : line.substr(line.find("  ") + 2));
        const std::vector<std::string> expected =
            json ? std::vector<std::string>{"-", "-", "stopped", "lost"}
                 : std::vector<std::string>{"alpha  online", "bravo  online", "alpha  offline (stopped)",
                                            "bravo  offline (lost)"};
        EXPECT_EQ(shown, expected);
    }
}

TEST(LabOutput, LinesByStationWithEmptyStationsAndTheSelection) {
    LabState lab("zuvornsys");
    lab.take(read("zuvornsys/bravo/status", offlineStatus("2027-01-02T09:00:00Z", 0, PublisherIdentity{})), nullptr);
    lab.take(statusMessage("delta", false), nullptr); // lost: its will
    lab.take(deviceMessage("charlie", board("00000009", 1)), nullptr); // no status seen
    lab.take(read("zuvornsys/alpha/status", onlineStatus("2027-01-02T10:00:00Z", ExpertIdentity{"", "ZU", "", "1"}, 2, PublisherIdentity{})),
             nullptr);
    lab.take(deviceMessage("alpha", board("00000002", 0x1D7A), "2027-01-02T10:00:01Z"), nullptr);
    lab.take(deviceMessage("alpha", board("00000001", 1)), nullptr);
    std::ostringstream csv;
    printLabCsv(csv, labLines(lab.stations(), {}));
    EXPECT_EQ(csv.str(),
              "station,state,since,offline,item,bus,vendor,product,serial,location,vendor_id,vendor_name,product_id,"
              "product_name,arrived\n"
              "alpha,online,2027-01-02T10:00:00Z,,00000001,pci,Varnholt (0x0001),,00C0FFEE,\"3/0/1, chassis 2\",0x0001,"
              "Varnholt,,,T\n"
              "alpha,online,2027-01-02T10:00:00Z,,00000002,pci,Varnholt (0x1D7A),,00C0FFEE,\"3/0/1, chassis 2\",0x1D7A,"
              "Varnholt,,,2027-01-02T10:00:01Z\n"
              "bravo,offline,2027-01-02T09:00:00Z,stopped,,,,,,,,,,,\n"
              "charlie,unknown,,,00000009,pci,Varnholt (0x0001),,00C0FFEE,\"3/0/1, chassis 2\",0x0001,Varnholt,,,T\n"
              "delta,offline,,lost,,,,,,,,,,,\n");
    const Json json = labJson(labLines(lab.stations(), {{}, {"offline"}, {}}));
    EXPECT_EQ(json.dump(), R"([{"station":"bravo","state":"offline","since":"2027-01-02T09:00:00Z","offline":"stopped",)"
                           R"("item":null,"bus":null,"vendor":null,"product":null,"serial":null,"location":null,)"
                           R"("vendor_id":null,"vendor_name":null,"product_id":null,"product_name":null,"arrived":null},)"
                           R"({"station":"delta","state":"offline","since":null,"offline":"lost",)"
                           R"("item":null,"bus":null,"vendor":null,"product":null,"serial":null,"location":null,)"
                           R"("vendor_id":null,"vendor_name":null,"product_id":null,"product_name":null,"arrived":null}])");
    const Json alpha = labJson(labLines(lab.stations(), {{"alpha"}, {}, {parseWhereCondition("vendor=0x1D7A")}}));
    ASSERT_EQ(alpha.size(), 1u);
    EXPECT_EQ(alpha[0].at("vendor_id"), 0x1D7A); // a number, as inventory's JSON gives it
    EXPECT_EQ(alpha[0].at("vendor_name"), "Varnholt");
    EXPECT_TRUE(alpha[0].at("product_id").is_null());
    EXPECT_EQ(alpha[0].at("arrived"), "2027-01-02T10:00:01Z");
    EXPECT_EQ(alpha[0].at("offline"), nullptr);

    std::ostringstream table;
    const std::vector<LabLine> all = labLines(lab.stations(), {});
    printLabTable(table, all);
    std::istringstream rows(table.str());
    std::vector<std::vector<std::string>> cells;
    for (std::string row; std::getline(rows, row);) {
        std::vector<std::string> words;
        std::istringstream split(row);
        for (std::string word; split >> word;)
            words.push_back(word);
        cells.push_back(words);
    }
    ASSERT_EQ(cells.size(), 6u) << table.str();
    EXPECT_EQ(cells[0], (std::vector<std::string>{"station", "state", "since", "item", "bus", "vendor", "product",
                                                  "serial", "location", "arrived"}));
    EXPECT_EQ(cells[2].back(), "2027-01-02T10:00:01Z");
    EXPECT_EQ(cells[3], (std::vector<std::string>{"bravo", "offline", "(stopped)", "2027-01-02T09:00:00Z"}));
    EXPECT_EQ(cells[5], (std::vector<std::string>{"delta", "offline", "(lost)"}));
    EXPECT_EQ(labTotals(all), "4 stations (1 online, 2 offline, 1 unknown), 3 devices");
    EXPECT_EQ(labTotals(labLines(lab.stations(), {{"charlie"}, {}, {}})), "1 station (1 unknown), 1 device");

    EXPECT_TRUE(labLines(lab.stations(), {{"bravo"}, {}, {parseWhereCondition("vendor=0x2E4C")}}).empty()); // a device condition hides empty stations
    DeviceRecord odd = board("0000000a", 1);
    odd.properties[3].value = std::string("q\"b\\s\x01\t\xC3\xA9"); // escapes and UTF-8 as the library writes them
    lab.take(deviceMessage("alpha", odd), nullptr);
    std::ostringstream streamed;
    writeLabJson(streamed, labLines(lab.stations(), {}));
    EXPECT_EQ(Json::parse(streamed.str()), labJson(labLines(lab.stations(), {})));
    EXPECT_EQ(streamed.str(), labJson(labLines(lab.stations(), {})).dump(2) + "\n");
}

// A station's texts reach the terminal as text: no control sequence, no line of their own, no
// line without end; what needs no escape stays as it was.
TEST(TerminalText, EscapesControlsAndBoundsAStationsText) {
    const std::pair<std::string, std::string> cases[] = {
        {"Varnholt \xC3\xA9 7155", "Varnholt \xC3\xA9 7155"},
        {"\x1B[2J\x1B]0;owned\x07", "\\x1b[2J\\x1b]0;owned\\x07"},
        {"a\r\nb\tc\x7F", "a\\x0d\\x0ab\\x09c\\x7f"},
        {"\xC2\x9B" "31m \xC2\xA0", "\\u009b31m \xC2\xA0"}, // a C1 CSI is escaped, a no-break space is not
        {std::string(kTableCellWidth, 'x'), std::string(kTableCellWidth, 'x')},
        {std::string(kTableCellWidth, 'x') + "\xC3\xA9", std::string(kTableCellWidth - 1, 'x') + "\xE2\x80\xA6"},
    };
    for (const auto &[text, shown] : cases)
        EXPECT_EQ(terminalText(text, kTableCellWidth), shown) << text;

    DeviceRecord hostile = board("00000001", 1);
    hostile.properties[3].value = std::string("\x1B[2J\nforged line");
    LabState lab("zuvornsys");
    lab.take(deviceMessage("alpha", hostile), nullptr);
    std::ostringstream table;
    printLabTable(table, labLines(lab.stations(), {}));
    const std::string shownTable = table.str();
    EXPECT_EQ(shownTable.find('\x1B'), std::string::npos) << shownTable;
    EXPECT_EQ(std::count(shownTable.begin(), shownTable.end(), '\n'), 2) << shownTable;
    std::ostringstream watch;
    const LabDevice &device = lab.stations().at("alpha").devices.at("00000001");
    printLabChange(watch, ShownChange{ShownChange::Kind::Arrival, device.item, device.item, &device.line}, "T", false);
    EXPECT_EQ(watch.str(), "T  00000001  arrival  00000001  \\x1b[2J\\x0aforged line\n");
}

} // namespace
} // namespace kxsys::lab

namespace kxsys::lab {
namespace {

// More lines than one round of pieces formatted side by side: the seams must not show.
TEST(LabOutput, ALargeLabIsTheSameJsonAsOneDocument) {
    LabState lab("zuvornsys");
    for (uint32_t i = 0; i < 17000; ++i) {
        char item[9];
        std::snprintf(item, sizeof item, "%08x", i);
        lab.take(deviceMessage(i % 3 == 0 ? "alpha" : "bravo", board(item, i)), nullptr);
    }
    lab.take(statusMessage("charlie", true), nullptr);
    const std::vector<LabLine> lines = labLines(lab.stations(), {});
    ASSERT_EQ(lines.size(), 17001u);
    std::ostringstream streamed;
    writeLabJson(streamed, lines);
    EXPECT_TRUE(streamed.str() == labJson(lines).dump(2) + "\n");
}

} // namespace
} // namespace kxsys::lab
