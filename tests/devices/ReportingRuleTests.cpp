// The admission filter, rule by rule: for each, a device it decides and one it passes on.
#include <gtest/gtest.h>

#include "FakeDeviceNode.h"
#include "devices/MakerIds.h"
#include "devices/ReportingRule.h"

namespace {

using namespace zu::devices;

// Builds devices that each bring one admission rule to a decision and compares isReportable with
// the expected answer. Small builders supply the parts a case does not care about, chosen so that
// an earlier rule does not decide first. One test walks a table of cases in rule order, and the
// other takes each product number from the list of hidden boards.
struct RuleCase {
    const char *what;
    DeviceAttributes device;
    bool reportable;
};

// Stands for a vendor that is not the maker, so it has to differ from the maker's numbers on each
// bus.
constexpr uint32_t kOtherVendor = 0x1111;
constexpr uint32_t kSomeProduct = 0x4242;

// Adds a product number in value 2, without which the device would be turned down before the PCI
// rule is reached. emplace leaves a value 2 given by the caller alone. The vendor text names
// another company, so it cannot be what admits the board.
DeviceAttributes pciWith(std::map<uint32_t, uint32_t> values) {
    values.emplace(2, kSomeProduct);
    return {{{1, fourCC(" pci")}}, values, {{7, "Other Corp"}}, {}};
}

// The maker's number sits in value 23, the place where the product number also counts.
DeviceAttributes makerPciBoardWithProduct(uint32_t product) {
    return {{{1, fourCC(" pci")}}, {{23, kMakerPciVendorId}, {2, product}}, {{7, "Other Corp"}}, {}};
}

// Sets one code, the bus kind, so a case that needs a second or parent code has to spell out its
// attributes.
DeviceAttributes ofKind(const char (&kind)[5], std::map<uint32_t, uint32_t> values, const char *vendor) {
    return {{{1, fourCC(kind)}}, values, {{7, vendor}}, {}};
}

// Puts the product number in value 19, which is enough to get past the rule on missing product
// numbers.
const std::map<uint32_t, uint32_t> kHasProduct = {{19, kSomeProduct}};

// Order is what these cases protect. A PCI vendor number decides alone, so another vendor's number
// is refused even with the maker's name in the text. For VXI and USB a foreign number still leaves
// the name to decide. A gateway without a location is refused although its text names the maker.
TEST(ReportingRule, DecidesByTheFirstRuleThatApplies) {
    const RuleCase cases[] = {
        // 1: infrastructure kinds, even when everything else would admit them
        {"root", ofKind("root", kHasProduct, "Varnholt"), false},
        {"host", ofKind("host", kHasProduct, "Varnholt"), false},
        {"ipv4", ofKind("ipv4", kHasProduct, "Varnholt"), false},
        {"gwup as bus kind", ofKind("gwup", kHasProduct, "Varnholt"), false},
        {" fyb", ofKind(" fyb", kHasProduct, "Varnholt"), false},
        {"itez", ofKind("itez", kHasProduct, "Varnholt"), false},
        // 2: the signal-conditioning chassis
        {"jolw", ofKind("jolw", kHasProduct, "Varnholt"), false},
        // 3: no product number anywhere, even for the maker's own VXI device
        {"no product number",
         {{{1, fourCC(" vxi")}}, {{1, kMakerVxiManufacturerId}}, {{7, "Varnholt"}}, {}},
         false},
        {"product only in value 24", ofKind(" 232", {{24, 1}}, "Varnholt"), true},
        {"product only in value 2", ofKind(" 232", {{2, 1}}, "Varnholt"), true},
        // 4: PCI
        {"pci behind a pci parent",
         {{{1, fourCC(" pci")}, {3, fourCC(" pci")}}, {{20, kMakerPciVendorId}, {2, 1}}, {}, {}},
         false},
        {"pci, maker in value 20", pciWith({{20, kMakerPciVendorId}}), true},
        {"pci, other vendor in value 20 with the maker's name",
         {{{1, fourCC(" pci")}}, {{20, kOtherVendor}, {2, 1}}, {{7, "Varnholt"}}, {}},
         false},
        {"pci, maker in value 23, ordinary product", makerPciBoardWithProduct(0x7299), true},
        {"pci, maker in value 23, product after the hidden run", makerPciBoardWithProduct(0x7303), true},
        {"pci, maker in value 23, product before the hidden run", makerPciBoardWithProduct(0x72FF), true},
        {"pci, other vendor in value 23", pciWith({{23, kOtherVendor}}), false},
        {"pci, maker in value 1", pciWith({{1, kMakerPciVendorId}}), true},
        {"pci, no vendor at all", pciWith({}), true},
        {"pci, other vendor in value 1 with the maker's name",
         {{{1, fourCC(" pci")}}, {{1, kOtherVendor}, {2, 1}}, {{7, "Varnholt"}}, {}},
         false},
        // 5: VXI
        {"vxi, maker", ofKind(" vxi", {{1, kMakerVxiManufacturerId}, {2, 1}}, "Other Corp"), true},
        {"vxi, other maker, no name", ofKind(" vxi", {{1, kOtherVendor}, {2, 1}}, "Other Corp"), false},
        {"vxi, other maker, maker's name", ofKind(" vxi", {{1, kOtherVendor}, {2, 1}}, "by Varnholt"), true},
        // 6: USB
        {"usb, maker", ofKind(" usb", {{1, kMakerUsbVendorId}, {2, 1}}, "Other Corp"), true},
        {"usb gateway, maker, at a location",
         {{{1, fourCC(" usb")}, {2, fourCC("gwup")}}, {{1, kMakerUsbVendorId}, {2, 1}, {21, 3}}, {}, {}},
         true},
        {"usb gateway, maker, no location",
         {{{1, fourCC(" usb")}, {2, fourCC("gwup")}},
          {{1, kMakerUsbVendorId}, {2, 1}, {21, 0xFFFFFFFF}},
          {{7, "Varnholt"}},
          {}},
         false},
        {"usb, other vendor, maker's name", ofKind(" usb", {{1, kOtherVendor}, {2, 1}}, "Varnholt"), true},
        {"usb, maker's usb number on a vxi", ofKind(" vxi", {{1, kMakerUsbVendorId}, {2, 1}}, "x"), false},
        // 7: the vendor text, case-sensitive
        {"serial port, maker's name", ofKind(" 232", kHasProduct, "Varnholt Instruments"), true},
        {"serial port, lower-case name", ofKind(" 232", kHasProduct, "varnholt"), false},
        {"serial port, unknown vendor", ofKind(" 232", kHasProduct, "????"), false},
    };
    // Each case gets a fresh node, and a mismatch does not stop the loop, so one run reports all
    // the cases that differ.
    for (const RuleCase &c : cases) {
        FakeDeviceNode node(c.device);
        EXPECT_EQ(isReportable(node), c.reportable) << c.what;
    }
}

// The same builder yields reportable boards for 0x72FF and 0x7303 in the table above, so here the
// product number alone causes the refusal.
TEST(ReportingRule, HidesEachOfTheMakersHiddenPciBoards) {
    for (uint32_t product : kHiddenPciProductIds) {
        FakeDeviceNode node(makerPciBoardWithProduct(product));
        EXPECT_FALSE(isReportable(node)) << std::hex << product;
    }
}

} // namespace
