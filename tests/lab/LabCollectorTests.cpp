/*
 * Checks the way from a station's messages to the list of the whole lab. Topic and payload are
 * read into a LabMessage, the collector takes these one by one and answers with the changes they
 * cause, and labLines turns its stations into lines for CSV and JSON. Valid messages come mainly
 * from the functions that write station payloads, so writer and reader are tested against each
 * other. A collector's answer depends on what it took before, so the order of calls within a test
 * matters.
 */
#include "lab/LabCollector.h"
#include "lab/LabOutput.h"
#include "lab/StationMessages.h"

#include "filter/WhereCondition.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

namespace kxsys::lab {
namespace {

// Keep the order of the properties: a later test replaces the serial number by its index, 3. The
// last tag has no name, so it also covers tags that are written in hex.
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

LabMessage read(const std::string &topic, const std::string &payload, const std::vector<WhereCondition> &where = {}) {
    return readLabMessage("zuvornsys", topic, payload, where);
}

// Topic and payload are made from the same station and item because the reader rejects a message
// in which they disagree.
LabMessage deviceMessage(const std::string &station, const DeviceRecord &device,
                         const std::vector<WhereCondition> &where = {}) {
    return read("zuvornsys/" + station + "/devices/" + device.item, devicePayload(device, station, "T"), where);
}

// The offline form is the station's will, which an MQTT broker publishes for a client whose
// connection is lost.
LabMessage statusMessage(const std::string &station, bool online) {
    return read("zuvornsys/" + station + "/status",
                online ? onlineStatus("T", ExpertIdentity{"", "ZU", "", "1"}, 1) : willStatus());
}

TEST(LabMessage, AStationsDeviceReadsBackToTheInventoryLineTheStationWouldPrint) {
    const DeviceRecord device = board("00001a2b", 0x1D7A);
    const LabMessage message = deviceMessage("alpha", device);
    ASSERT_EQ(message.kind, LabMessage::Kind::Device) << message.warning;
    for (size_t i = 0; i < kInventoryColumns.size(); ++i)
        EXPECT_EQ(message.line[i], columnText(device, kInventoryColumns[i])) << columnName(kInventoryColumns[i]);
    // The loop above compares two results of the same column code, so this line pins one to a
    // fixed text. A location number other than zero is added after the PCI numbers.
    EXPECT_EQ(message.line[5], "3/0/1, chassis 2");
    // Conditions are evaluated while the message is read, and the answer travels with it. A device
    // that fails them is still a valid device message.
    EXPECT_TRUE(deviceMessage("alpha", device, {parseWhereCondition("vendor=0x1D7A")}).meetsConditions);
    EXPECT_FALSE(deviceMessage("alpha", device, {parseWhereCondition("vendor=0x2E4C")}).meetsConditions);
    EXPECT_TRUE(deviceMessage("alpha", device, {parseWhereCondition("kTagLocationNumber=2")}).meetsConditions);
}

TEST(LabMessage, WhatNoStationWritesIsJunkNamingTheTopic) {
    // Valid only under its own topic; two of the cases below send it under another item or station
    // and expect it to be refused.
    const std::string valid = devicePayload(board("00000001", 1), "alpha", "T");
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
    // Bad input must come back as a message of kind Junk, not as an exception, and the warning has
    // to name the topic so that the sender can be found.
    for (const auto &[topic, payload] : cases) {
        const LabMessage message = read(topic, payload);
        EXPECT_EQ(message.kind, LabMessage::Kind::Junk) << topic << " " << payload;
        EXPECT_NE(message.warning.find(topic), std::string::npos) << message.warning;
    }
    // An empty payload is no broken JSON here: on a device's topic it means that the device is
    // gone.
    EXPECT_EQ(read("zuvornsys/alpha/devices/00000001", "").kind, LabMessage::Kind::DeviceCleared);
    // Members the form does not know are skipped, whatever they hold.
    EXPECT_EQ(read("zuvornsys/alpha/devices/00000001",
                   R"({"item":"00000001","note":{"a":[1,{"b":null}]},"properties":{"0x1234":-1},"station":"alpha"})")
                  .kind,
              LabMessage::Kind::Device);
    // This topic is recognised but holds neither a device nor a status, unlike the unknown stat
    // above, which is junk.
    EXPECT_EQ(read("zuvornsys/alpha/events", "{}").kind, LabMessage::Kind::Other);
}

TEST(LabCollector, AWatchSeesArrivalsRemovalsAndStatesButNotRepublishedDevices) {
    LabCollector lab;
    // The first status of a station is a change; the same status again, on the next line, is not.
    EXPECT_EQ(lab.take(statusMessage("alpha", true)).size(), 1u);
    EXPECT_TRUE(lab.take(statusMessage("alpha", true)).empty());
    const std::vector<LabChange> arrival = lab.take(deviceMessage("alpha", board("00000001", 1)));
    ASSERT_EQ(arrival.size(), 1u);
    EXPECT_EQ(arrival[0].kind, LabChange::Kind::Arrival);
    EXPECT_TRUE(lab.take(deviceMessage("alpha", board("00000001", 1))).empty()); // after a reconnect
    // Going offline is one change and does not remove the station's devices, which is why the
    // removal below still has something to report.
    const std::vector<LabChange> offline = lab.take(statusMessage("alpha", false));
    ASSERT_EQ(offline.size(), 1u);
    EXPECT_EQ(offline[0].kind, LabChange::Kind::Offline);
    const std::vector<LabChange> removal = lab.take(read("zuvornsys/alpha/devices/00000001", ""));
    ASSERT_EQ(removal.size(), 1u);
    EXPECT_EQ(removal[0].kind, LabChange::Kind::Removal);
    // The device is already forgotten, so clearing it twice reports nothing.
    EXPECT_TRUE(lab.take(read("zuvornsys/alpha/devices/00000001", "")).empty());
}

TEST(LabCollector, AResyncFindsTheDevicesThatLeftWhileTheViewWasAway) {
    LabCollector lab;
    lab.take(deviceMessage("alpha", board("00000001", 1)));
    lab.take(deviceMessage("alpha", board("00000002", 1)));
    lab.take(deviceMessage("bravo", board("00000003", 1)));
    // From here until endResync the collector notes which devices are sent again. Those that are
    // not are reported and dropped at the end: of 1, 2 and 3, only 1 is missing.
    lab.beginResync();
    lab.take(deviceMessage("alpha", board("00000002", 1)));
    lab.take(deviceMessage("bravo", board("00000003", 1)));
    const std::vector<LabChange> left = lab.endResync();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].station + "/" + left[0].item, "alpha/00000001");
    // No resync is under way any more, so devices that were not sent again are left alone.
    EXPECT_TRUE(lab.endResync().empty());
}

// The messages arrive out of order on purpose: the lines must come sorted by station and then by
// item.
TEST(LabOutput, LinesByStationWithEmptyStationsAndTheSelection) {
    LabCollector lab;
    lab.take(statusMessage("bravo", false));
    // A device alone is enough to make its station known, with the state shown as unknown.
    lab.take(deviceMessage("charlie", board("00000009", 1))); // no status seen
    lab.take(statusMessage("alpha", true));
    lab.take(deviceMessage("alpha", board("00000002", 1)));
    lab.take(deviceMessage("alpha", board("00000001", 1)));
    std::ostringstream csv;
    // An empty selection filters nothing. A station without devices gets one line with its state
    // and empty columns, and the location is quoted because it contains a comma.
    printLabCsv(csv, labLines(lab.stations(), {}));
    EXPECT_EQ(csv.str(), "station,state,item,bus,vendor,product,serial,location\n"
                         "alpha,online,00000001,pci,Varnholt (0x0001),,00C0FFEE,\"3/0/1, chassis 2\"\n"
                         "alpha,online,00000002,pci,Varnholt (0x0001),,00C0FFEE,\"3/0/1, chassis 2\"\n"
                         "bravo,offline,,,,,,\n"
                         "charlie,unknown,00000009,pci,Varnholt (0x0001),,00C0FFEE,\"3/0/1, chassis 2\"\n");
    // This selection names no station, asks for the state offline and lets stations without
    // devices show. Columns that CSV leaves empty are null in JSON.
    const Json json = labJson(labLines(lab.stations(), {{}, {"offline"}, true}));
    EXPECT_EQ(json.dump(), R"([{"station":"bravo","state":"offline","item":null,"bus":null,"vendor":null,)"
                           R"("product":null,"serial":null,"location":null}])");
    EXPECT_TRUE(labLines(lab.stations(), {{"bravo"}, {}, false}).empty()); // a device condition hides empty stations
    DeviceRecord odd = board("0000000a", 1);
    odd.properties[3].value = std::string("q\"b\\s\x01\t\xC3\xA9"); // escapes and UTF-8 as the library writes them
    lab.take(deviceMessage("alpha", odd));
    std::ostringstream streamed;
    writeLabJson(streamed, labLines(lab.stations(), {}));
    // Compares the content first, so that a failure of the next line alone points to spacing or
    // escapes.
    EXPECT_EQ(Json::parse(streamed.str()), labJson(labLines(lab.stations(), {})));
    // The streamed form must equal the library's output byte for byte, with an indent of two and a
    // newline at the end.
    EXPECT_EQ(streamed.str(), labJson(labLines(lab.stations(), {})).dump(2) + "\n");
}

} // namespace
} // namespace kxsys::lab

namespace kxsys::lab {
namespace {

// More lines than one round of pieces formatted side by side: the seams must not show.
TEST(LabOutput, ALargeLabIsTheSameJsonAsOneDocument) {
    LabCollector lab;
    for (uint32_t i = 0; i < 17000; ++i) {
        // Eight hex digits and the closing NUL.
        char item[9];
        std::snprintf(item, sizeof item, "%08x", i);
        // Multiples of three go to alpha, 5667 of them, and the other 11333 to bravo, so the
        // change of station falls inside the output.
        lab.take(deviceMessage(i % 3 == 0 ? "alpha" : "bravo", board(item, i)));
    }
    // Charlie has no devices and adds a single line, which makes 17001.
    lab.take(statusMessage("charlie", true));
    const std::vector<LabLine> lines = labLines(lab.stations(), {});
    ASSERT_EQ(lines.size(), 17001u);
    std::ostringstream streamed;
    writeLabJson(streamed, lines);
    // Compared inside EXPECT_TRUE so that a mismatch does not print both huge documents.
    EXPECT_TRUE(streamed.str() == labJson(lines).dump(2) + "\n");
}

} // namespace
} // namespace kxsys::lab
