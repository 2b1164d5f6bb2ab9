// kxsys run as a person runs it, against the module and the simulated runtime.
#include "ChildProcess.h"
#include "CsvReader.h"
#include "host/Environment.h"
#include "host/ProgramLocation.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace kxsys::testing {
namespace {

using Json = nlohmann::json;

// kMakerBoardProperties below holds the translation of this board, so the two must change
// together: pci_vendor 0x1D7A appears there as 7546, product 0x7155 as 29013, and serial
// 0x01A2B3C4 as the text "01A2B3C4".
const char kMakerBoard[] = R"({"name": "maker PCI board", "codes": {"bus": " pci", "parent_bus": "none"},
  "values": {"id": "0x00001a2b", "product": "0x7155", "serial": "0x01A2B3C4", "pci_location_a": 3, "pci_location_b": 0, "pci_location_c": 0, "pci_vendor": "0x1D7A"},
  "texts": {"node_name": "Dev1", "product_name": "PCI-7155 Multifunction I/O", "vendor_name": "Varnholt"},
  "guid": "{3F1E2D4C-5B6A-4978-8695-A4B3C2D1E0F1}"})";
// Has the same number 0x1D7A as the maker's board, but under pci_subsystem_vendor and with no
// pci_vendor. The tests expect it to be missing from list and report, and get to answer 0x80040375
// for it.
const char kHiddenBoard[] = R"({"name": "hidden product", "codes": {"bus": " pci", "parent_bus": "none"},
  "values": {"id": "0x00002c41", "product": "0x7254", "serial": "0x00C0FFEE", "pci_subsystem_vendor": "0x1D7A"},
  "texts": {"product_name": "Internal timing engine", "vendor_name": "Varnholt"}})";
// The vendor number here is 0x8086, and the expected listings leave this card out although it
// stands in the device file.
const char kOtherCompany[] = R"({"name": "another company's card", "codes": {"bus": " pci", "parent_bus": "none"},
  "values": {"id": "0x00008001", "product": "0x10D3", "pci_vendor": "0x8086"}, "texts": {"vendor_name": "Some Silicon Corp."}})";
// The numeric serial is 0, so the expected serial can come only from usb_serial_text: "USB:" is
// dropped and, of the 20 characters after it, the first 16 are kept, which gives
// "0123456789ABCDEF".
const char kUsbLogger[] = R"({"name": "USB logger", "codes": {"bus": " usb", "subkind": "gwup"},
  "values": {"id": "0x01f4e001", "vendor": "0x2E4C", "product": "0x7272", "serial": 0, "usb_location": "0x00140000"},
  "texts": {"usb_serial_text": "USB:0123456789ABCDEFGHIJ", "product_name": "USB-7272", "vendor_name": "Varnholt"}})";
const char kUnknownTexts[] = R"({"name": "texts unknown", "codes": {"bus": " pci", "parent_bus": "none"},
  "values": {"id": "0x00003200", "product": "0x7120", "pci_vendor": "0x1D7A"},
  "texts": {"node_name": "????", "product_name": "????", "vendor_name": "????"}})";
// SetUp leaves this device out of its file, so a watch test that writes it later gets a true
// arrival. Bus vxi is expected as class 4, and chassis 1 as location number 1.
const char kLateArrival[] = R"({"name": "arrives while watched", "codes": {"bus": " vxi"},
  "values": {"id": "0x00004001", "vendor": "0x0F3B", "product": "0x0A12", "chassis": 1},
  "texts": {"product_name": "VX-2612", "vendor_name": "Varnholt"}})";

// Joins the descriptions as they are, without parsing them, so a slip in one of them shows only
// when kxsys reads the file. The separator is empty before the first device, so one device gets no
// comma and an empty list gives "devices": [].
std::string deviceFile(std::initializer_list<const char *> devices) {
    std::string text = "{\"version\": \"0x1000C000\", \"devices\": [";
    const char *separator = "";
    for (const char *device : devices) {
        text += separator;
        text += device;
        separator = ",\n";
    }
    return text + "]}\n";
}

// Every property the translation gives the maker's board above.
const Json kMakerBoardProperties = Json::parse(R"({
    "kTagFixed1001": true, "kTagBusClass": 1, "kTagVendorId": 7546, "kTagVendorName": "Varnholt",
    "kTagProductId": 29013, "kTagProductName": "PCI-7155 Multifunction I/O", "kTagSerialNumber": "01A2B3C4",
    "kTagMakerProduct": true, "kTagLocationText": "", "kTagLocationNumber": 0,
    "kTagPciLocationA": 3, "kTagPciLocationB": 0, "kTagPciLocationC": 0, "kTagFixed101C": 1,
    "kTagItemName": "00001a2b", "kTagNodeName": "Dev1",
    "kTagNodeGuid": "{3F1E2D4C-5B6A-4978-8695-A4B3C2D1E0F1}", "kTagFixed1024": 1,
    "kTagFixed102A": -2147483548})");

// Gives each test its own start: a fresh file with five devices, of which three are expected to be
// reported (00001a2b, 01f4e001 and 00003200). A test may rewrite the file while it runs, since
// SetUp writes it again for the next one.
class KxsysEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        devices_ = scratchPath("devices.json");
        // The order matters: inventory is expected to follow it, with the logger 01f4e001 ahead of
        // 00003200, which sorting by item name would reverse.
        writeFile(devices_, deviceFile({kMakerBoard, kHiddenBoard, kOtherCompany, kUsbLogger, kUnknownTexts}));
        setEnvironmentValue(kDevicesVariable, ""); // the child must take what the test gives it
    }
    // GoogleTest calls this even when an ASSERT ends the test early, so the file does not outlive
    // a failed test.
    void TearDown() override { std::remove(devices_.c_str()); }

    // Takes the arguments by value because it appends to them. The device file goes last, after
    // the command and its own options; a test that needs another file or none calls runKxsys
    // directly.
    ChildResult run(std::vector<std::string> arguments) {
        arguments.insert(arguments.end(), {"--devices", devices_});
        return runKxsys(arguments);
    }

    // EXPECT does not stop here, so a failed run still reaches the parse. Empty output then throws
    // and the test fails, but with the child's error text already recorded.
    static Json parsed(const ChildResult &result) {
        EXPECT_EQ(result.exitStatus, 0) << result.err;
        return Json::parse(result.out);
    }

    // A map makes the comparison independent of the report's order. If an item came twice, the
    // later entry would replace the earlier, so a duplicate would not be noticed through this
    // helper.
    static std::map<std::string, Json> byItem(const Json &report) {
        std::map<std::string, Json> devices;
        for (const Json &device : report.at("devices"))
            devices[device.at("item").get<std::string>()] = device.at("properties");
        return devices;
    }

    // Path of the file that the child reads. The watch tests overwrite it in place while kxsys is
    // running, so the path itself must stay the same for the whole test.
    std::string devices_;
};

TEST_F(KxsysEndToEnd, ReportJsonGivesTheReportedDevicesWithTheirProperties) {
    const Json report = parsed(run({"report", "--json"}));
    EXPECT_EQ(report.at("expert"), Json::parse(R"({"id": "{0BE8EF24-2B06-40ED-8087-1A695CC0684D}",
        "name": "ZU-VORN", "shortName": "zu-vorn", "version": "16.0"})"));

    const std::map<std::string, Json> devices = byItem(report);
    std::set<std::string> items;
    for (const auto &entry : devices)
        items.insert(entry.first);
    // Five devices are in the file; the hidden product 00002c41 and the other company's 00008001
    // must be missing here.
    EXPECT_EQ(items, (std::set<std::string>{"00001a2b", "00003200", "01f4e001"}));
    // Checked with ASSERT first, because at() on a missing key would throw and hide which device
    // was absent.
    ASSERT_EQ(devices.count("00001a2b"), 1u);
    // Compares whole objects, so a property too many fails the test just as a missing or wrong one
    // does.
    EXPECT_EQ(devices.at("00001a2b"), kMakerBoardProperties);

    ASSERT_EQ(devices.count("01f4e001"), 1u);
    const Json &usb = devices.at("01f4e001");
    EXPECT_EQ(usb.at("kTagSerialNumber"), "0123456789ABCDEF");
    EXPECT_EQ(usb.at("kTagBusClass"), 2);
    // The file gives the location as the string "0x00140000", but the property must be a JSON
    // number of that value.
    EXPECT_EQ(usb.at("kTagUsbLocation"), 0x00140000);
    EXPECT_EQ(usb.at("kTagVendorId"), 0x2E4C);

    ASSERT_EQ(devices.count("00003200"), 1u);
    const Json &unknown = devices.at("00003200");
    EXPECT_EQ(unknown.at("kTagVendorName"), "");
    EXPECT_EQ(unknown.at("kTagProductName"), "");
    EXPECT_EQ(unknown.at("kTagMakerProduct"), true);
    // An unknown node name is left out, unlike the two names above, which are kept as empty
    // strings.
    EXPECT_FALSE(unknown.contains("kTagNodeName"));
}

TEST_F(KxsysEndToEnd, TableAndListShowTheSameDevices) {
    const ChildResult list = run({"list"});
    ASSERT_EQ(list.exitStatus, 0) << list.err;
    std::set<std::string> names;
    std::istringstream lines(list.out);
    // Output may end its lines with a carriage return. When there is none, find gives npos and
    // substr keeps the whole line, so the same code serves both line endings.
    for (std::string line; std::getline(lines, line);)
        names.insert(line.substr(0, line.find('\r')));
    EXPECT_EQ(names, (std::set<std::string>{"00001a2b", "00003200", "01f4e001"}));

    const ChildResult table = run({"report"});
    ASSERT_EQ(table.exitStatus, 0) << table.err;
    EXPECT_NE(table.out.find("Device 00001a2b"), std::string::npos) << table.out;
    EXPECT_NE(table.out.find("kTagVendorId"), std::string::npos);
    // The table shows a number in both forms: 0x1D7A is 29 * 256 + 122 = 7546.
    EXPECT_NE(table.out.find("7546 (0x1D7A)"), std::string::npos);
    EXPECT_EQ(table.out.find("00002c41"), std::string::npos) << "a hidden product was reported";
}

TEST_F(KxsysEndToEnd, GetFindsAPresentDeviceAndRefusesAnAbsentOne) {
    const Json device = parsed(run({"get", "00001a2b", "--json"}));
    EXPECT_EQ(device.at("item"), "00001a2b");
    EXPECT_EQ(device.at("properties"), kMakerBoardProperties);

    // Present in the tree, but the reporting rule hides it.
    const ChildResult absent = run({"get", "00002c41"});
    // Status 1 is a failure of the request itself; status 2 is what the tests expect for a mistake
    // in the command line.
    EXPECT_EQ(absent.exitStatus, 1);
    EXPECT_EQ(absent.out, "");
    EXPECT_NE(absent.err.find("kxsys: GetItemProperties failed: 0x80040375 (no device with that item name)"),
              std::string::npos)
        << absent.err;
}

TEST_F(KxsysEndToEnd, GetNamesTheDeviceByItsOwnItemNameHoweverItWasAskedFor) {
    // These spellings differ in zero padding, the 0x prefix, letter case and a leading space, yet
    // they all mean the number 0x1a2b. The answer must carry the padded eight-digit lower-case
    // name, not the text that was typed.
    for (const char *name : {"00001a2b", "1a2b", "0x1A2B", "00001A2B", " 1a2b"}) {
        SCOPED_TRACE(name);
        const Json device = parsed(run({"get", name, "--json"}));
        EXPECT_EQ(device.at("item"), "00001a2b");
        EXPECT_EQ(device.at("properties").at("kTagVendorId"), 0x1D7A);
        const ChildResult table = run({"get", name});
        ASSERT_EQ(table.exitStatus, 0) << table.err;
        // rfind with position 0 tries a match at the start alone, so a result of 0 means "begins
        // with". The same idiom checks prefixes in the tests below.
        EXPECT_EQ(table.out.rfind("Device 00001a2b", 0), 0u) << table.out;
    }
}

// Splits output into lines without their carriage returns. Unlike the sets used above, the vector
// keeps order and duplicates, so comparing with it tests both.
std::vector<std::string> lines(const std::string &text) {
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        result.push_back(line.substr(0, line.find('\r')));
    return result;
}

// Expects the array of devices itself. The inventory's JSON is such an array at its top level,
// whereas the report keeps its array under "devices".
std::vector<std::string> itemsOf(const Json &devices) {
    std::vector<std::string> items;
    for (const Json &device : devices)
        items.push_back(device.at("item").get<std::string>());
    return items;
}

// Covers one condition, two conditions that must both hold, a condition on a property name, and
// conditions that leave nothing.
TEST_F(KxsysEndToEnd, WhereNarrowsListReportAndInventory) {
    EXPECT_EQ(lines(run({"list", "--where", "bus=pci"}).out), (std::vector<std::string>{"00001a2b", "00003200"}));
    // Both boards are on bus pci, but 00003200 has no node name at all, so the second condition
    // drops it and not merely one with another name.
    EXPECT_EQ(lines(run({"list", "--where", "bus=pci", "--where", "kTagNodeName=Dev1"}).out),
              (std::vector<std::string>{"00001a2b"}));
    // The expected order is that of the device file, not of the item names.
    EXPECT_EQ(itemsOf(parsed(run({"inventory", "--json", "--where", "kTagFixed1001=true"}))),
              (std::vector<std::string>{"00001a2b", "01f4e001", "00003200"}));
    // No device left: exit 1 and nothing on standard output, whatever the form.
    for (const std::vector<std::string> &command : std::vector<std::vector<std::string>>{
             {"list"}, {"list", "--json"}, {"report"}, {"report", "--json"}, {"inventory"}, {"inventory", "--csv"},
             {"inventory", "--json"}}) {
        std::vector<std::string> arguments = command;
        arguments.insert(arguments.end(), {"--where", "serial=nothing-like-it"});
        const ChildResult none = run(arguments);
        EXPECT_EQ(none.exitStatus, 1) << ::testing::PrintToString(command);
        EXPECT_EQ(none.out, "");
        EXPECT_EQ(none.err, "kxsys: no device meets the --where conditions\n");
    }
    // The ~= form takes a wildcard. Both comparisons ignore case: VARN* has to match Varnholt, and
    // USB has to match usb. The maker's board meets the first condition but fails the second.
    EXPECT_EQ(lines(run({"list", "--where", "vendor~=VARN*", "--where", "bus=USB"}).out),
              (std::vector<std::string>{"01f4e001"}));
}

// Both mistakes count as usage errors: status 2 and nothing on standard output. A misspelt name
// must not pass for a condition that simply matches no device, which would give status 1.
TEST_F(KxsysEndToEnd, WhereRefusesAnUnknownNameOrAValueThatDoesNotParse) {
    const struct {
        std::vector<std::string> arguments;
        const char *message;
    } cases[] = {
        {{"list", "--where", "kTagVendorNmae=Varnholt"}, "kxsys: --where: unknown name 'kTagVendorNmae'"},
        {{"inventory", "--where", "kTagVendorId=0x1D7Z"}, "kxsys: --where kTagVendorId: '0x1D7Z' is not"},
    };
    for (const auto &c : cases) {
        const ChildResult result = run(c.arguments);
        EXPECT_EQ(result.exitStatus, 2);
        EXPECT_EQ(result.out, "");
        // Only the start of the message is compared, so the text that follows it may change
        // freely.
        EXPECT_EQ(result.err.rfind(c.message, 0), 0u) << result.err;
    }
}

TEST_F(KxsysEndToEnd, InfoNamesTheExpert) {
    const ChildResult info = run({"info"});
    ASSERT_EQ(info.exitStatus, 0) << info.err;
    EXPECT_NE(info.out.find("{0BE8EF24-2B06-40ED-8087-1A695CC0684D}"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("ZU-VORN"), std::string::npos);
    EXPECT_NE(info.out.find("16.0"), std::string::npos);
}

// Reads watch's JSON lines until one satisfies the predicate; null once the output ends.
template <class Predicate> Json nextEvent(ChildProcess &watch, Predicate wanted) {
    // Lines that do not satisfy the predicate are consumed and lost. Calls must therefore ask for
    // events in the order in which they come; asking for an earlier one afterwards reads on to the
    // end of the output.
    while (std::optional<std::string> line = watch.readLine()) {
        // With exceptions turned off, a line that is not JSON gives a discarded value instead of
        // throwing, and the loop passes over it.
        Json event = Json::parse(*line, nullptr, false);
        if (!event.is_discarded() && wanted(event))
            return event;
    }
    // Becomes a JSON null, which the callers test with is_null() to tell that the output ended
    // without the event.
    return nullptr;
}

// The defaults let this run on events without an item, such as "watching": a missing key reads as
// empty text and simply does not match.
bool isEvent(const Json &event, const char *kind, const char *item) {
    return event.value("event", "") == kind && event.value("item", "") == item;
}

TEST_F(KxsysEndToEnd, WatchSeesAnArrivalAndARemovalMadeByEditingTheDeviceFile) {
    // --for bounds the test if an event never comes; the runtime polls the file several times a second.
    ChildProcess watch({"watch", "--json", "--for", "8", "--devices", devices_});
    // The file may be edited only after this line. An edit made before the initial listing would
    // make the new device part of the starting state, and no arrival would be reported.
    ASSERT_FALSE(nextEvent(watch, [](const Json &e) { return e.value("event", "") == "watching"; }).is_null());

    // This also drops 00003200, so its removal may be reported along with the arrival. nextEvent
    // passes over it, because the predicate names both the event and the item.
    writeFile(devices_, deviceFile({kMakerBoard, kUsbLogger, kLateArrival}));
    const Json arrival = nextEvent(watch, [](const Json &e) { return isEvent(e, "arrival", "00004001"); });
    ASSERT_FALSE(arrival.is_null()) << "no arrival seen";
    EXPECT_EQ(arrival.at("properties").at("kTagBusClass"), 4);
    EXPECT_EQ(arrival.at("properties").at("kTagLocationNumber"), 1);
    EXPECT_EQ(arrival.at("properties").at("kTagItemName"), "00004001");

    // Written only once the arrival has been seen, so the two edits cannot merge into one change.
    // The logger is now the one device that differs from the previous file.
    writeFile(devices_, deviceFile({kMakerBoard, kLateArrival}));
    const Json removal = nextEvent(watch, [](const Json &e) { return isEvent(e, "removal", "01f4e001"); });
    ASSERT_FALSE(removal.is_null()) << "no removal seen";
    // Kept from the listing at the start: the expert answers nothing for a device that left.
    EXPECT_EQ(removal.at("properties").at("kTagSerialNumber"), "0123456789ABCDEF");
    EXPECT_EQ(removal.at("properties").at("kTagBusClass"), 2);
    // Looks for the T that stands between date and time in an ISO 8601 time stamp.
    EXPECT_NE(removal.value("time", "").find('T'), std::string::npos);

    // Reads on until the --for time has run out, so this test lasts about eight seconds even when
    // both changes are seen at once.
    EXPECT_FALSE(nextEvent(watch, [](const Json &e) { return e.value("event", "") == "stopped"; }).is_null());
    EXPECT_EQ(watch.finish().exitStatus, 0);
}

// The logger is present at the start and matches; of the changes only its removal and the new
// USB device's arrival pass bus=usb.
TEST_F(KxsysEndToEnd, WatchWithWhereShowsOnlyTheMatchingChanges) {
    const char kSecondLogger[] = R"({"codes": {"bus": " usb"}, "values": {"id": "0x01f4e002", "vendor": "0x2E4C",
      "product": "0x7272", "usb_location": "0x00150000"}, "texts": {"vendor_name": "Varnholt"}})";
    ChildProcess watch({"watch", "--json", "--for", "4", "--where", "bus=usb", "--devices", devices_});
    ASSERT_FALSE(nextEvent(watch, [](const Json &e) { return e.value("event", "") == "watching"; }).is_null());
    // Four reported devices change here but two must be shown: the pci boards 00001a2b and
    // 00003200 leave and the vxi device 00004001 arrives, and bus=usb has to hold all of those
    // back.
    writeFile(devices_, deviceFile({kLateArrival, kSecondLogger}));

    // A set, because the test does not fix whether the removal or the arrival comes first.
    std::set<std::pair<std::string, std::string>> seen;
    // The predicate does the collecting and accepts only "stopped", so one call walks through the
    // whole output. The returned event is not needed. Events without an item, "watching" and
    // "stopped" themselves, are not recorded.
    nextEvent(watch, [&seen](const Json &e) {
        if (e.contains("item"))
            seen.insert({e.at("event").get<std::string>(), e.at("item").get<std::string>()});
        return e.value("event", "") == "stopped";
    });
    EXPECT_EQ(watch.finish().exitStatus, 0);
    EXPECT_EQ(seen, (std::set<std::pair<std::string, std::string>>{{"removal", "01f4e001"}, {"arrival", "01f4e002"}}));
}

// The exact sequence is compared, so the arrivals must follow "watching" and keep the order of the
// file. Events without an item end in a space in the expected list, since the missing item reads
// as empty text.
TEST_F(KxsysEndToEnd, WatchInitialReportsThePresentDevicesAsArrivalsFirst) {
    ChildProcess watch({"watch", "--json", "--initial", "--for", "1", "--where", "bus=pci", "--devices", devices_});
    std::vector<std::string> events;
    nextEvent(watch, [&events](const Json &e) {
        events.push_back(e.value("event", "") + " " + e.value("item", ""));
        return e.value("event", "") == "stopped";
    });
    EXPECT_EQ(watch.finish().exitStatus, 0);
    EXPECT_EQ(events, (std::vector<std::string>{"watching ", "arrival 00001a2b", "arrival 00003200", "stopped "}));
}

TEST_F(KxsysEndToEnd, WatchEndsByItselfAfterForSeconds) {
    // Half a second shows that --for takes fractions. Without --json the messages are plain text,
    // so they are searched for rather than parsed.
    const ChildResult result = run({"watch", "--for", "0.5"});
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_NE(result.out.find("watching for device changes for 0.5 s"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("stopped"), std::string::npos) << result.out;
}

TEST(KxsysBundledLab, RunsWithNoSetupAndShowsTheReportingRule) {
    // This is a plain TEST, so the fixture's SetUp does not run and the variable has to be set
    // here. No --devices is passed either.
    setEnvironmentValue(kDevicesVariable, "");
    const ChildResult result = runKxsys({"list"});
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    std::set<std::string> names;
    // This local name hides the helper function lines() for the rest of the test.
    std::istringstream lines(result.out);
    for (std::string line; std::getline(lines, line);)
        names.insert(line.substr(0, line.find('\r')));
    // Hidden product, other companies, ipv4 and signal-conditioning kinds are all left out.
    EXPECT_EQ(names, (std::set<std::string>{"00001a2b", "00002c40", "00003100", "00003200", "01f4e001", "00004001",
                                            "00005002", "00006001", "00006002", "00007000"}));
}

// Reads the same ten devices in three forms and checks them against each other row by row, then
// checks single rows in full. The row numbers used further down depend on the order of the bundled
// devices.
TEST(KxsysBundledLab, InventoryGivesItsTenDevicesAsTableCsvAndJson) {
    setEnvironmentValue(kDevicesVariable, "");
    const ChildResult table = runKxsys({"inventory"});
    const ChildResult csv = runKxsys({"inventory", "--csv"});
    const ChildResult json = runKxsys({"inventory", "--json"});
    for (const ChildResult *result : {&table, &csv, &json})
        ASSERT_EQ(result->exitStatus, 0) << result->err;

    const std::vector<CsvRecord> records = readCsv(csv.out);
    const Json rows = Json::parse(json.out);
    const std::vector<std::string> tableLines = lines(table.out);
    // The CSV and the table have a header line, 1 + 10 = 11, while the JSON has none. Row i of the
    // JSON therefore belongs to line i + 1 of the other two. These are ASSERTs because the loop
    // indexes by them.
    ASSERT_EQ(records.size(), 11u) << csv.out;
    ASSERT_EQ(rows.size(), 10u);
    ASSERT_EQ(tableLines.size(), 11u) << table.out;
    EXPECT_EQ(records[0], (CsvRecord{"item", "bus", "vendor", "product", "serial", "location", "vendor_id",
                                     "vendor_name", "product_id", "product_name"}));
    // The first column is ten characters wide: an item name of eight and two spaces. "item" is
    // thus followed by six spaces, and the rows below by two.
    EXPECT_EQ(tableLines[0].rfind("item      bus      vendor", 0), 0u) << tableLines[0];
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(records[i + 1].size(), 10u);
        // Only the first six columns are the same text in both forms. A later one such as
        // vendor_id is a number in the JSON but hexadecimal text in the CSV.
        for (size_t c = 0; c < 6; ++c)
            EXPECT_EQ(rows[i].at(records[0][c]), records[i + 1][c]);
        EXPECT_EQ(tableLines[i + 1].rfind(records[i + 1][0] + "  ", 0), 0u) << tableLines[i + 1];
    }
    // The vendor and product columns join the name with the number, while the separate id columns
    // hold it as a plain number: 0x1D7A is 7546 and 0x7155 is 29013. The location joins three
    // numbers with slashes.
    EXPECT_EQ(rows[0], Json::parse(R"json({"item": "00001a2b", "bus": "pci", "vendor": "Varnholt (0x1D7A)",
        "product": "PCI-7155 Multifunction I/O (0x7155)", "serial": "01A2B3C4", "location": "3/0/0",
        "vendor_id": 7546, "vendor_name": "Varnholt", "product_id": 29013,
        "product_name": "PCI-7155 Multifunction I/O"})json"));
    // On USB the location is a single number in eight hexadecimal digits. Here 0x2E4C is 11852 and
    // 0x7272 is 29298.
    EXPECT_EQ(rows[4], Json::parse(R"json({"item": "01f4e001", "bus": "usb", "vendor": "Varnholt (0x2E4C)",
        "product": "USB-7272 Data Logger (0x7272)", "serial": "01F2A3B4C5D6E7F8", "location": "0x00140000",
        "vendor_id": 11852, "vendor_name": "Varnholt", "product_id": 29298,
        "product_name": "USB-7272 Data Logger"})json"));
    EXPECT_EQ(records[1][6], "0x1D7A");
    EXPECT_EQ(rows[5].at("location"), "chassis 1");
    EXPECT_EQ(rows[3].at("vendor"), "0x1D7A") << "a vendor without a known name shows its number";
}

// One row of the table of mistakes. The exit status also selects the check: with 1 the message
// must be the whole of standard error, with 2 the hint must follow on a line of its own and the
// first rows' empty hint is not looked at.
struct ErrorCase {
    std::vector<std::string> arguments;
    int exitStatus;
    const char *firstLine; // start of the one line on standard error
    const char *hint;      // the help a usage error points at
};

TEST(KxsysErrors, EachMistakeGetsItsLineAndExitStatus) {
    const std::string badJson = scratchPath("bad.json");
    writeFile(badJson, "{\n  \"devices\": [\n    {\"codes\": {\"bus\": \" pci\"},}\n  ]\n}\n");
    const std::string typo = scratchPath("typo.json");
    // The misspelt "serail" is in the second device, which the message must call devices[1],
    // counting from 0.
    writeFile(typo, R"({"devices": [{"values": {"id": 1}}, {"values": {"id": 2, "serail": 3}}]})");
    // This path and the next are not written to, so there is nothing to remove for them at the
    // end.
    const std::string absentFile = scratchPath("absent.json");
    const std::string absentModule = scratchPath("absent-module");
    const ErrorCase cases[] = {
        {{"report", "--module", absentModule}, 1, "kxsys: module not found: ", ""},
        {{"report", "--devices", absentFile}, 1, "kxsys: device file not found: ", ""},
        {{"report", "--devices", "."}, 1, "kxsys: device file . is a folder, not a file", ""},
        {{"report", "--devices", badJson}, 1, "kxsys: device file ", ""},
        {{"list", "--devices", typo}, 1, "kxsys: device file ", ""},
        {{"frobnicate"}, 2, "kxsys: unknown command 'frobnicate'", "Try 'kxsys --help'."},
        {{"report", "--colour"}, 2, "kxsys: unknown option '--colour'", "Try 'kxsys report --help'."},
        {{"watch", "--for", "soon"}, 2, "kxsys: --for needs a positive number of seconds", "Try 'kxsys watch --help'."},
        {{"list", "--where", "bus"}, 2, "kxsys: --where needs NAME=VALUE", "Try 'kxsys list --help'."},
        {{"get"}, 2, "kxsys: get needs an item name", "Try 'kxsys get --help'."},
        {{}, 2, "kxsys: no command given", "Try 'kxsys --help'."},
    };
    for (const ErrorCase &c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        const ChildResult result = runKxsys(c.arguments);
        EXPECT_EQ(result.exitStatus, c.exitStatus);
        EXPECT_EQ(result.err.rfind(c.firstLine, 0), 0u) << result.err;
        // The first line break must be the last character. Empty output would pass this check,
        // since npos equals 0 - 1 for an unsigned size, so the prefix check above must stay with
        // it.
        if (c.exitStatus == 1)
            EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << "more than one line: " << result.err;
        else
            EXPECT_NE(result.err.find(std::string("\n") + c.hint + "\n"), std::string::npos) << result.err;
    }
    // The table checks only how the message starts, which is the same for both broken files. These
    // two runs check the part that tells where the mistake is.
    const ChildResult bad = runKxsys({"report", "--devices", badJson});
    EXPECT_NE(bad.err.find("is not valid JSON: line 3, column"), std::string::npos) << bad.err;
    const ChildResult misspelt = runKxsys({"list", "--devices", typo});
    EXPECT_NE(misspelt.err.find(": devices[1]: values.serail: unknown attribute name"), std::string::npos)
        << misspelt.err;
    std::remove(badJson.c_str());
    std::remove(typo.c_str());
}

// Each file is JSON but not a device file: one line naming the file and the fault, exit 1, and
// nothing on standard output.
TEST(KxsysErrors, EachBrokenDeviceFileIsRefusedWithItsFault) {
    std::ifstream tableFile(std::string(KXSYS_TEST_DATA) + "/broken-device-files.json", std::ios::binary);
    ASSERT_TRUE(tableFile.good());
    const Json table = Json::parse(tableFile);
    // With an empty table the loop would not run and the test would pass without checking
    // anything.
    ASSERT_FALSE(table.empty());
    const std::string path = scratchPath("broken.json");
    for (const Json &broken : table) {
        SCOPED_TRACE(broken.at("case").get<std::string>());
        // Each case overwrites the same file, so one removal after the loop is enough.
        writeFile(path, broken.at("text").get<std::string>());
        const ChildResult result = runKxsys({"list", "--devices", path});
        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err.rfind("kxsys: device file " + path + ": ", 0), 0u) << result.err;
        EXPECT_NE(result.err.find(broken.at("message").get<std::string>()), std::string::npos) << result.err;
        EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << "more than one line";
    }
    std::remove(path.c_str());
}

// Each output form, written to a full disk: one line naming the cause, status 1, never success.
// Under Wine the Linux device is reached through the drive that maps the root folder.
TEST_F(KxsysEndToEnd, AnOutputThatCannotBeWrittenIsAFailure) {
#ifdef _WIN32
    // Wine's ntdll exports wine_get_version and that of Windows does not, which makes its absence
    // the sign to skip.
    if (GetProcAddress(GetModuleHandleA("ntdll.dll"), "wine_get_version") == nullptr)
        GTEST_SKIP() << "no full device outside Wine";
    const char *fullDevice = "> Z:\\dev\\full";
#else
    // Linux provides this device to fail each write with ENOSPC, as a full disk would.
    const char *fullDevice = "> /dev/full";
#endif
    const std::vector<std::vector<std::string>> forms = {
        {"info"}, {"info", "--json"}, {"list"}, {"list", "--json"}, {"report"}, {"report", "--json"},
        {"inventory"}, {"inventory", "--csv"}, {"inventory", "--json"}, {"get", "1a2b"}, {"get", "1a2b", "--json"},
        {"watch", "--for", "0.2"}, {"watch", "--json", "--for", "0.2"}, {"--help"}, {"--version"}};
    // Taken by value because the device file is appended below. The trace is made before that, so
    // it shows the bare form.
    for (std::vector<std::string> arguments : forms) {
        SCOPED_TRACE(::testing::PrintToString(arguments));
        arguments.insert(arguments.end(), {"--devices", devices_});
        // Built directly because only this constructor takes the redirection. It moves standard
        // output alone, so the error line can still be read from the child.
        const ChildResult result = ChildProcess(arguments, kxsysPath(), fullDevice).finish();
        EXPECT_EQ(result.exitStatus, 1);
        // The system's own text for ENOSPC is asked for at run time, because its wording differs
        // between C libraries.
        EXPECT_EQ(result.err, "kxsys: cannot write the output: " + std::string(std::strerror(ENOSPC)) + "\n");
    }
}

#ifndef _WIN32
// A reader that stops early (| head) ends the pipeline without a word from kxsys.
TEST_F(KxsysEndToEnd, AReaderThatGoesAwayEndsQuietly) {
    std::string big;
    // Four hundred devices carry the report far beyond the ten bytes that head takes. A short
    // report could fit into the pipe whole, and no write would then meet a closed reader. The ids
    // count up from 0x10000, so they are distinct.
    for (int i = 0; i < 400; ++i)
        big += std::string(big.empty() ? "" : ",") + R"({"values": {"id": )" + std::to_string(0x10000 + i) +
               R"(, "vendor": "0x2E4C", "product": "0x7272"}, "codes": {"bus": " usb"}, "texts": {"vendor_name": "Varnholt"}})";
    writeFile(devices_, "{\"devices\": [" + big + "]}");
    // The exit status is not checked, since a shell pipeline reports that of its last command,
    // here head.
    const ChildResult result = ChildProcess({"report", "--devices", devices_}, kxsysPath(), "| head -c 10").finish();
    EXPECT_EQ(result.out.size(), 10u);
    EXPECT_EQ(result.err, "");
}

// SIGTERM, as a service manager or kill sends it, ends a watch as Ctrl-C does.
TEST_F(KxsysEndToEnd, WatchEndsOnSigtermWithAStoppedLine) {
    int output[2];
    ASSERT_EQ(pipe(output), 0);
    // Forks and executes by hand because the signal has to reach kxsys itself, so the test needs
    // its process id.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        dup2(output[1], 1);
        close(output[0]);
        close(output[1]);
        // The argument list has to end in a null pointer. The cast gives it pointer type, which a
        // variadic call does not do by itself.
        execl(kxsysPath().c_str(), "kxsys", "watch", "--json", "--for", "30", "--devices", devices_.c_str(),
              static_cast<char *>(nullptr));
        // Reached only when execl fails. _exit leaves at once, so the forked copy neither runs the
        // test program's exit handlers nor writes its buffered output a second time.
        _exit(127);
    }
    // Without this the test would hold a writing end of the pipe itself, and the loop below would
    // wait forever for the end of the output.
    close(output[1]);
    std::FILE *lines = fdopen(output[0], "r");
    ASSERT_NE(lines, nullptr);
    char line[4096];
    // Waits for the "watching" line before the signal is sent. A SIGTERM that came before kxsys
    // was ready for it could end the process by default, and the check of WIFEXITED would fail.
    ASSERT_NE(std::fgets(line, sizeof line, lines), nullptr);
    EXPECT_EQ(Json::parse(line).at("event"), "watching");
    kill(child, SIGTERM);
    // Gathers what follows until the child closes its end. It is parsed below as one JSON value,
    // so a second line after "stopped" would make the parse throw.
    std::string rest;
    while (std::fgets(line, sizeof line, lines) != nullptr)
        rest += line;
    std::fclose(lines);
    int status = 0;
    // Collects the child so that no zombie is left. The output has already ended by now, so this
    // should not wait long.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // An exit by signal would mean that SIGTERM was not handled. WTERMSIG has a meaning only in
    // that case, and it is evaluated only when the check fails.
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(Json::parse(rest).at("event"), "stopped");
}
#endif

TEST(KxsysErrors, VersionNamesTheProgram) {
    const ChildResult result = runKxsys({"--version"});
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.out.rfind("kxsys ", 0), 0u) << result.out;
    EXPECT_NE(result.out.find('.'), std::string::npos) << result.out;
}

// Asking for help is a success and goes to standard output, both for the program and for a single
// command.
TEST(KxsysErrors, HelpExplainsEachCommandAndSucceeds) {
    const ChildResult overview = runKxsys({"--help"});
    EXPECT_EQ(overview.exitStatus, 0);
    EXPECT_NE(overview.out.find("Usage: kxsys"), std::string::npos);
    const ChildResult watch = runKxsys({"watch", "--help"});
    EXPECT_EQ(watch.exitStatus, 0);
    EXPECT_NE(watch.out.find("--for SECONDS"), std::string::npos);
}

// A module whose runtime library is not beside the program: the factory's E_FAIL, explained.
TEST(KxsysErrors, AMissingRuntimeLibraryIsNamed) {
    namespace fs = std::filesystem;
#ifdef _WIN32
    const char *moduleName = "zuvornsys.dll";
#else
    const char *moduleName = "libzuvornsys.so";
#endif
    // This folder gets the program and the module but not the runtime library, which is the
    // condition being tested.
    const fs::path lonely = fs::u8path(scratchPath("lonely"));
    fs::create_directories(lonely);
    fs::copy_file(fs::u8path(kxsysPath()), lonely / fs::u8path(kxsysPath()).filename(),
                  fs::copy_options::overwrite_existing);
    fs::copy_file(fs::u8path(joinPath(programDirectory(), moduleName)), lonely / moduleName,
                  fs::copy_options::overwrite_existing);

    const std::string devices = scratchPath("lonely-devices.json");
    writeFile(devices, deviceFile({kMakerBoard}));
    const ChildResult result =
        ChildProcess({"info", "--devices", devices}, (lonely / fs::u8path(kxsysPath()).filename()).u8string()).finish();
    // Done after finish(), when the child has ended, as Windows does not delete a program that is
    // running. It comes before the checks so that a failure leaves nothing behind.
    fs::remove_all(lonely);
    std::remove(devices.c_str());
    EXPECT_EQ(result.exitStatus, 1);
    // The path tried is named: beside the module, where the runtime belongs.
    const std::string tried = (lonely / (moduleName[0] == 'z' ? "zuvornu.dll" : "libzuvornu.so")).u8string();
    // The whole text is compared. It also requires that the loader finds no runtime library
    // elsewhere on its search path, or the run would not fail as expected.
    EXPECT_EQ(result.err, "kxsys: createSysApiExpert failed: 0x80004005 (runtime library missing or older than "
                          "1.11): " + tried + " is missing, and the loader's search path holds no " +
                          fs::u8path(tried).filename().u8string() + "\n");
}

// A module that does not load says why in words, with its path.
TEST(KxsysErrors, AModuleThatCannotBeLoadedIsExplained) {
    // A header of the other word size (natively) or another machine (Windows): the loader refuses it.
#ifdef _WIN32
    std::string otherArchitecture = "MZ" + std::string(0x3A, '\0') + std::string("\x40\0\0\0", 4) +
                                    std::string("PE\0\0\x64\x86", 6) + std::string(200, '\0');
    const char *notALibrary = "not a Windows library (it has no executable header)";
    const char *wrongArchitecture = "built for x86-64, and kxsys is 32-bit x86";
#else
    // Splitting the literal after \x7f keeps the E of ELF from being read as part of the
    // hexadecimal escape. The byte after "ELF" is the class, and 1 means 32-bit. The zeros make
    // the file longer than a bare ELF header.
    std::string otherArchitecture = std::string("\x7f" "ELF\x01\x01\x01", 7) + std::string(200, '\0');
    const char *notALibrary = "not a shared library (it has no ELF header)";
    const char *wrongArchitecture = "built for 32-bit, and kxsys is 64-bit";
#endif
    const std::string empty = scratchPath("empty-module"), text = scratchPath("text-module"),
                      other = scratchPath("other-module"), folder = scratchPath("folder-module");
    writeFile(empty, "");
    writeFile(text, "this is no library\n");
    writeFile(other, otherArchitecture);
    std::filesystem::create_directories(std::filesystem::u8path(folder));
    // Full messages with their line break, so text before or after them fails too. The folder is
    // recognised before loading and has its own wording.
    const struct {
        std::string path;
        std::string message;
    } cases[] = {
        {empty, "kxsys: module cannot be loaded: " + empty + ": the file is empty, not a library\n"},
        {text, "kxsys: module cannot be loaded: " + text + ": " + notALibrary + "\n"},
        {other, "kxsys: module cannot be loaded: " + other + ": " + wrongArchitecture + "\n"},
        {folder, "kxsys: module " + folder + " is a folder, not a library\n"},
    };
    for (const auto &c : cases) {
        const ChildResult result = runKxsys({"info", "--module", c.path});
        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_EQ(result.err, c.message);
    }
    // filesystem::remove deletes an empty folder as well as a file, so one loop clears all four
    // paths.
    for (const std::string &path : {empty, text, other, folder})
        std::filesystem::remove(std::filesystem::u8path(path));
}

// kxsys copied into a folder whose name is outside the ANSI code page finds its module there and
// reads a device file by such a path; the paths it prints are the same UTF-8.
TEST(KxsysWidePaths, RunsFromAFolderOutsideTheAnsiCodePage) {
    namespace fs = std::filesystem;
#ifdef _WIN32
    const char *libraries[] = {"zuvornsys.dll", "zuvornu.dll"};
#else
    const char *libraries[] = {"libzuvornsys.so", "libzuvornu.so"};
#endif
    const fs::path folder = fs::u8path(scratchPath("\xE6\xB8\xAC\xE8\xA9\xA6"));             // 測試
    // The literal is split before the f, which would otherwise count as a further digit of the
    // escape \xBC. The b in the file name below is kept apart for the same reason.
    const fs::path devicesFolder = fs::u8path(scratchPath("Pr\xC3\xBC" "f ordner")); // Prüf ordner
    fs::create_directories(folder);
    fs::create_directories(devicesFolder);
    const fs::path program = folder / fs::u8path(kxsysPath()).filename();
    fs::copy_file(fs::u8path(kxsysPath()), program, fs::copy_options::overwrite_existing);
    // Both libraries are copied along, so the program in the new folder can run without the one it
    // was built in.
    for (const char *library : libraries)
        fs::copy_file(fs::u8path(joinPath(programDirectory(), library)), folder / library,
                      fs::copy_options::overwrite_existing);
    const std::string devices = (devicesFolder / fs::u8path("l\xC3\xA4" "b \xE6\xB8\xAC.json")).u8string(); // läb 測.json
    writeFile(devices, deviceFile({kMakerBoard}));
    // This file is not created; its path serves to check that an error message gives the name back
    // unchanged.
    const std::string absent = (devicesFolder / fs::u8path("\xE6\xB8\xAC absent.json")).u8string();

    // Both runs finish before the folders are removed, and the results are checked after that, so
    // a failed check leaves no files behind.
    const ChildResult listed = ChildProcess({"list", "--devices", devices}, program.u8string()).finish();
    const ChildResult missing = ChildProcess({"list", "--devices", absent}, program.u8string()).finish();
    fs::remove_all(folder);
    fs::remove_all(devicesFolder);
    EXPECT_EQ(listed.exitStatus, 0) << listed.err;
    EXPECT_EQ(listed.out, "00001a2b\n");
    EXPECT_EQ(missing.exitStatus, 1);
    EXPECT_EQ(missing.err, "kxsys: device file not found: " + absent + "\n");
}

// A runtime that is too old because the device file says so: the file is named, with the version
// it gives.
TEST(KxsysErrors, AnOldVersionFromTheDeviceFileNamesTheFile) {
    const std::string devices = scratchPath("old-runtime.json");
    // Written by hand because deviceFile() sets a fixed version. The device list may be empty,
    // since the run is refused before any device matters.
    writeFile(devices, "{\"version\": \"0x01A0C000\", \"devices\": []}");
    const ChildResult result = runKxsys({"list", "--devices", devices});
    std::remove(devices.c_str());
    EXPECT_EQ(result.exitStatus, 1);
    // 1.10 counts as older than 1.11, with the second part compared as a whole number. The message
    // gives the version both in words and as it is written in the file.
    EXPECT_EQ(result.err, "kxsys: createSysApiExpert failed: 0x80004005 (runtime library missing or older than 1.11): "
                          "device file " + devices + " sets the simulated runtime's version to 1.10 "
                          "(\"version\": \"0x01A0C000\"); the module needs 1.11 or later\n");
}

} // namespace
} // namespace kxsys::testing
