// The device file's form: attributes by name or by number, and the mistakes it names.
#include "vornsim/DeviceFile.h"

#include <gtest/gtest.h>

namespace vornsim {
namespace {

// Both texts hold a single device entry, the form parseDeviceText takes, without the devices list
// that parseDeviceFile reads.
struct SameDevice {
    const char *byNumber;
    const char *byName;
};

// Each pair is one device written twice; the names cover every attribute the expert reads.
const SameDevice kSameDevices[] = {
    {R"({"codes": {"1": " pci", "2": " sim", "3": "none"},
         "values": {"0": "0x00001a2b", "1": 7, "2": "0x7155", "3": "0x01A2B3C4", "4": 3, "6": 1, "7": 2,
                    "10": 4, "12": 5, "19": 6, "20": "0x1D7A", "21": 8, "23": 9, "24": 10},
         "texts": {"1": "Dev1", "5": "USB:1", "6": "PCI-7155", "7": "Varnholt"}})",
     R"({"codes": {"bus": " pci", "subkind": " sim", "parent_bus": "none"},
         "values": {"id": "0x00001a2b", "vendor": 7, "product": "0x7155", "serial": "0x01A2B3C4",
                    "pci_location_a": 3, "pci_location_b": 1, "pci_location_c": 2, "chassis": 4,
                    "serial_high": 5, "product_primary": 6, "pci_vendor": "0x1D7A", "usb_location": 8,
                    "pci_subsystem_vendor": 9, "product_secondary": 10},
         "texts": {"node_name": "Dev1", "usb_serial_text": "USB:1", "product_name": "PCI-7155",
                   "vendor_name": "Varnholt"}})"},
    // Both forms in one entry, and numbers written either way.
    {R"({"name": "logger", "codes": {"1": " usb"}, "values": {"0": 32001, "2": "0x7272"}, "texts": {"7": "Varnholt"}})",
     R"({"name": "logger", "codes": {"bus": " usb"}, "values": {"id": "0x00007D01", "2": 29298},
         "texts": {"vendor_name": "Varnholt"}})"},
    // A name and its number may both stand when they agree.
    {R"({"values": {"0": 1, "20": "0x1D7A"}})", R"({"values": {"0": 1, "20": 7546, "pci_vendor": "0x1D7A"}})"},
};

TEST(DeviceForm, NamesAndNumbersDescribeTheSameDevice) {
    for (const SameDevice &pair : kSameDevices) {
        SCOPED_TRACE(pair.byName);
        const std::optional<DeviceDescription> byNumber = parseDeviceText(pair.byNumber);
        const std::optional<DeviceDescription> byName = parseDeviceText(pair.byName);
        // Both results are dereferenced below, so a failed parse must end the test here; the pairs
        // after it are then not tried.
        ASSERT_TRUE(byNumber && byName);
        // Two parses that had both dropped their values would compare equal, so one side is first
        // shown to hold some.
        EXPECT_FALSE(byName->values.empty());
        EXPECT_EQ(byName->codes, byNumber->codes);
        // Values are compared as numbers, after parsing: "0x00007D01" equals 32001, and 29298
        // equals "0x7272".
        EXPECT_EQ(byName->values, byNumber->values);
        EXPECT_EQ(byName->texts, byNumber->texts);
        // The same identity: rewriting a watched file in the other form changes no device.
        EXPECT_EQ(byName->identity, byNumber->identity);
    }
}

TEST(DeviceForm, OtherKeysStillTellDevicesApart) {
    const auto first = parseDeviceText(R"({"name": "a", "values": {"id": 1}})");
    const auto second = parseDeviceText(R"({"name": "b", "values": {"id": 1}})");
    ASSERT_TRUE(first && second);
    // The two entries share id 1 and differ only in their name key, so the identity must also
    // cover keys outside codes, values and texts.
    EXPECT_NE(first->identity, second->identity);
}

// The message is the beginning of the expected text, so a row may stop early, as the one for
// serail does in the middle of the list of names.
struct FormMistake {
    const char *file;
    const char *message;
};

TEST(DeviceForm, MistakesNameTheEntryAndTheKeys) {
    // Entries count from 0, and an empty one counts too, so the misspelt key in the third entry is
    // reported at devices[2]. A conflict names the number before the name even where the file has
    // them the other way round, as in the second row. Names are case-sensitive: Bus is refused.
    // The last key, 4294967296, is one above the largest 32-bit number.
    const FormMistake mistakes[] = {
        {R"({"devices": [{"values": {"id": 1}}, {"values": {"id": 2, "20": "0x1D7A", "pci_vendor": "0x1D7B"}}]})",
         R"(devices[1]: values.20 and values.pci_vendor give attribute 20 different values)"},
        {R"({"devices": [{"texts": {"vendor_name": "A", "7": "B"}}]})",
         R"(devices[0]: texts.7 and texts.vendor_name give attribute 7 different values)"},
        {R"({"devices": [{"values": {"id": 1}}, {}, {"values": {"serail": 3}}]})",
         R"(devices[2]: values.serail: unknown attribute name (give a number or one of: id, vendor, product, serial,)"},
        {R"({"devices": [{"codes": {"Bus": " pci"}}]})",
         R"(devices[0]: codes.Bus: unknown attribute name (give a number or one of: bus, subkind, parent_bus))"},
        {R"({"devices": [{"texts": {"serial": "123"}}]})",
         R"(devices[0]: texts.serial: "serial" is a name under "values", not "texts")"},
        {R"({"devices": [{"values": {"4294967296": 1}}]})",
         R"(devices[0]: values.4294967296: attribute number 4294967296 is above 0xFFFFFFFF)"},
    };
    for (const FormMistake &mistake : mistakes) {
        SCOPED_TRACE(mistake.file);
        const DeviceFileResult result = parseDeviceFile(mistake.file);
        // One bad entry refuses the whole file: in the first row devices[0] is sound, and still no
        // file comes back.
        EXPECT_FALSE(result.file);
        // The place of these mistakes is told by the entry and key in the message, so position
        // stays empty.
        EXPECT_EQ(result.position, "");
        EXPECT_EQ(result.message.rfind(mistake.message, 0), 0u) << result.message;
    }
}

} // namespace
} // namespace vornsim
