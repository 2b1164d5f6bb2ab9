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
#include <cstdio>
#include <sstream>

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

LabMessage deviceMessage(const std::string &station, const DeviceRecord &device, const std::string &since = "T") {
    return read("zuvornsys/" + station + "/devices/" + device.item, devicePayload(device, station, since));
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

LabMessage statusMessage(const std::string &station, bool online) {
    return read("zuvornsys/" + station + "/status",
                online ? onlineStatus("T", ExpertIdentity{"", "ZU", "", "1"}, 1) : willStatus());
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
    lab.take(deviceMessage("alpha", board("00000001", 1)));
    lab.take(deviceMessage("alpha", board("00000002", 1)));
    lab.take(deviceMessage("bravo", board("00000003", 1)));
    lab.lab.beginResync();
    lab.take(deviceMessage("alpha", board("00000002", 1)));
    lab.take(deviceMessage("bravo", board("00000003", 1)));
    lab.told.clear();
    lab.lab.endResync(lab.sink);
    EXPECT_EQ(lab.told, Told{"removal alpha/00000001"});
    lab.told.clear();
    lab.lab.endResync(lab.sink);
    EXPECT_EQ(lab.told, Told{});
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
        lab.take(read("zuvornsys/alpha/status", offlineStatus("2027-01-02T09:00:00Z")), &sink);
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
    lab.take(read("zuvornsys/bravo/status", offlineStatus("2027-01-02T09:00:00Z")), nullptr);
    lab.take(statusMessage("delta", false), nullptr); // lost: its will
    lab.take(deviceMessage("charlie", board("00000009", 1)), nullptr); // no status seen
    lab.take(read("zuvornsys/alpha/status", onlineStatus("2027-01-02T10:00:00Z", ExpertIdentity{"", "ZU", "", "1"}, 2)),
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
