// The inventory's columns and its three forms, from device records of the tests' own.
#include "CsvReader.h"
#include "report/Inventory.h"
#include "report/InventoryOutput.h"
#include "report/ItemName.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace kxsys {
namespace {

// These tests pin the text of each inventory column and check that the table, CSV and JSON forms
// carry those texts. The small builders make typed properties, and record sorts them by tag, so
// the devices below may list theirs in any order. The devices range from a fully described PCI
// board to one without a single property. Column texts are first compared with literals; the CSV
// and JSON test then uses columnText itself as its yardstick. Item names are checked apart,
// against a table read from a data file.
DeviceRecord record(const std::string &item, std::vector<Property> properties) {
    std::sort(properties.begin(), properties.end(), [](const Property &a, const Property &b) { return a.tag < b.tag; });
    return DeviceRecord{item, std::move(properties)};
}

// The parameter type decides what the property holds and has to agree with the type code beside
// it.
Property ulong(ULONG tag, uint32_t value) { return {tag, kxSysTypeULong, value}; }
Property slong(ULONG tag, int32_t value) { return {tag, kxSysTypeLong, value}; }
Property text(ULONG tag, std::string value) { return {tag, kxSysTypeString, std::move(value)}; }

// The location text is empty and this is a PCI device, so its location comes from the three PCI
// numbers: 3, 0 and 1 give "3/0/1".
const DeviceRecord kPciBoard = record("00001a2b",
    {ulong(kTagBusClass, 1), ulong(kTagVendorId, 0x1D7A), text(kTagVendorName, "Varnholt"),
     ulong(kTagProductId, 0x7155), text(kTagProductName, "PCI-7155"), text(kTagSerialNumber, "01A2B3C4"),
     text(kTagLocationText, ""), slong(kTagLocationNumber, 0), ulong(kTagPciLocationA, 3),
     ulong(kTagPciLocationB, 0), ulong(kTagPciLocationC, 1)});
// With an empty vendor name the column falls back to the bare id, "0x2E4C". The product name has a
// comma and quotes to exercise CSV quoting, and the USB location 0x140000 is shown padded to eight
// digits, "0x00140000".
const DeviceRecord kUsbLogger = record("01f4e001",
    {ulong(kTagBusClass, 2), ulong(kTagVendorId, 0x2E4C), text(kTagVendorName, ""), ulong(kTagProductId, 0x7272),
     text(kTagProductName, "Logger, \"rugged\""), text(kTagSerialNumber, ""), ulong(kTagUsbLocation, 0x140000)});
// No ids here, so the names stand without parentheses. The é takes two bytes but one character,
// which the alignment test depends on.
const DeviceRecord kChassis = record("00005002",
    {ulong(kTagBusClass, 9), text(kTagVendorName, "Varnholt \xC3\xA9"), text(kTagProductName, "MX-1085"),
     text(kTagLocationText, ""), slong(kTagLocationNumber, 0)});
// Class 10 has no bus name, so the column shows the number itself.
const DeviceRecord kUnclassed = record("00009000", {ulong(kTagBusClass, 10), text(kTagProductName, "")});
const DeviceRecord kBare = record("0000a000", {});

TEST(Inventory, ColumnsSayWhatTheDeviceHas) {
    struct Case {
        const DeviceRecord *device;
        std::vector<std::string> columns; // item, bus, vendor, product, serial, location
    } cases[] = {
        {&kPciBoard, {"00001a2b", "pci", "Varnholt (0x1D7A)", "PCI-7155 (0x7155)", "01A2B3C4", "3/0/1"}},
        {&kUsbLogger, {"01f4e001", "usb", "0x2E4C", "Logger, \"rugged\" (0x7272)", "", "0x00140000"}},
        {&kChassis, {"00005002", "chassis", "Varnholt \xC3\xA9", "MX-1085", "", "chassis 0"}},
        {&kUnclassed, {"00009000", "10", "", "", "", ""}},
        {&kBare, {"0000a000", "", "", "", "", ""}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.device->item);
        std::vector<std::string> columns;
        // The expected texts are listed in the order of kInventoryColumns, so a change to that
        // order must be made in the cases too.
        for (InventoryColumn column : kInventoryColumns)
            columns.push_back(columnText(*c.device, column));
        EXPECT_EQ(columns, c.columns);
    }
}

// A column is as wide as its longest text, heading included, plus two spaces. "Varnholt (0x1D7A)"
// has 17 characters and "Varnholt é" has 10, so 7 + 2 = 9 spaces follow the latter; counting its
// 11 bytes would give 8 and shift the row. The last column gets no padding.
TEST(Inventory, TableAlignsEveryColumnByCharacters) {
    std::ostringstream out;
    printInventoryTable(out, {kPciBoard, kChassis});
    EXPECT_EQ(out.str(),
              "item      bus      vendor             product            serial    location\n"
              "00001a2b  pci      Varnholt (0x1D7A)  PCI-7155 (0x7155)  01A2B3C4  3/0/1\n"
              "00005002  chassis  Varnholt \xC3\xA9         MX-1085                      chassis 0\n");
    // Without devices the heading is still printed, each column as wide as its own title.
    std::ostringstream empty;
    printInventoryTable(empty, {});
    EXPECT_EQ(empty.str(), "item  bus  vendor  product  serial  location\n");
}

TEST(Inventory, CsvAndJsonCarryTheSameTexts) {
    // kBare has to stay last, and kPciBoard and kUsbLogger first and second, because the checks
    // after the loop find them by position.
    const std::vector<DeviceRecord> devices = {kPciBoard, kUsbLogger, kChassis, kBare};
    std::ostringstream csv;
    printInventoryCsv(csv, devices);
    const std::vector<testing::CsvRecord> records = testing::readCsv(csv.str());
    const Json json = inventoryJson(devices);
    // CSV has one record more than JSON, the headings. A wrong size has to stop the test here,
    // since the loop below indexes both.
    ASSERT_EQ(records.size(), devices.size() + 1);
    ASSERT_EQ(json.size(), devices.size());
    EXPECT_EQ(records[0], (testing::CsvRecord{"item", "bus", "vendor", "product", "serial", "location", "vendor_id",
                                              "vendor_name", "product_id", "product_name"}));
    for (size_t i = 0; i < devices.size(); ++i) {
        SCOPED_TRACE(devices[i].item);
        ASSERT_EQ(records[i + 1].size(), records[0].size());
        // One index serves both lists because the first six CSV headings follow kInventoryColumns;
        // the same headings are the JSON keys.
        for (size_t c = 0; c < kInventoryColumns.size(); ++c) {
            EXPECT_EQ(records[i + 1][c], columnText(devices[i], kInventoryColumns[c]));
            EXPECT_EQ(json[i].at(records[0][c]), records[i + 1][c]);
        }
    }
    // The quoted field came back whole: its comma split nothing.
    EXPECT_EQ(records[2][3], "Logger, \"rugged\" (0x7272)");
    // Vendor and product apart: ids as hex texts in CSV and numbers in JSON, absent ones empty and null.
    EXPECT_EQ(std::vector<std::string>(records[1].begin() + 6, records[1].end()),
              (std::vector<std::string>{"0x1D7A", "Varnholt", "0x7155", "PCI-7155"}));
    EXPECT_EQ(json[0].at("vendor_id"), 0x1D7A);
    EXPECT_EQ(json[0].at("product_name"), "PCI-7155");
    EXPECT_EQ(json[1].at("product_name"), "Logger, \"rugged\"");
    const size_t bare = devices.size() - 1;
    EXPECT_EQ(std::vector<std::string>(records[bare + 1].begin() + 6, records[bare + 1].end()),
              (std::vector<std::string>{"", "", "", ""}));
    // at() throws for a missing key, so this also shows that the key is present with a null value
    // and not left out.
    EXPECT_TRUE(json[bare].at("vendor_id").is_null());
    EXPECT_TRUE(json[bare].at("product_name").is_null());
}

// kxsys reads a name as the module does: the cases are the module's own table.
TEST(ItemName, EverySpellingOfANameGivesTheDevicesOwn) {
    std::ifstream file(std::string(KXSYS_TEST_DATA) + "/item-names.json", std::ios::binary);
    ASSERT_TRUE(file) << "tests/data/item-names.json";
    const Json table = Json::parse(file);
    // An empty table would let the loop pass without checking a single name.
    ASSERT_FALSE(table.at("cases").empty());
    for (const Json &c : table.at("cases")) {
        const std::string name = c.at("name").get<std::string>();
        // A null identifier marks a name that must be refused. Otherwise the expected text is made
        // from the number, so that different spellings of one device have to end in the same eight
        // digits.
        const std::optional<std::string> expected =
            c.at("identifier").is_null() ? std::nullopt : std::optional<std::string>(itemName(c.at("identifier").get<uint32_t>()));
        EXPECT_EQ(canonicalItemName(name), expected) << name;
    }
    EXPECT_EQ(itemName(0x1A2B), "00001a2b");
    // The explicit length of 7 keeps the NUL and the "ff" behind it in the input. The name ends at
    // the NUL, so the result is 1a2b padded to eight digits.
    EXPECT_EQ(canonicalItemName(std::string_view("1a2b\0ff", 7)), std::optional<std::string>("00001a2b"));
}

} // namespace
} // namespace kxsys
