// The translation of one listed device into bag tags: every tag with its type, per bus kind, and
// the serial-number and maker-product rules.
#include <gtest/gtest.h>

#include <iterator>
#include <optional>

#include "FakeDeviceNode.h"
#include "RecordedTags.h"
#include "support/WideText.h"
#include "devices/DeviceInventory.h"
#include "devices/MakerIds.h"
#include "devices/NodeText.h"
#include "devices/PropertyTranslation.h"
#include "vornSim.h"

namespace {

using testbags::FakeBag;

using namespace zu::devices;

// Each test describes a fake device by four parts (codes, numbers, texts and a GUID), lists it in
// an inventory, lets fillProperties write its tags into a RecordingBag and compares the recorded
// map with the expected one. Whole-map comparisons also catch a tag that should not be there,
// while the narrower tests look up single tags. The fixture owns the inventory and checks the
// runtime's block count around each test. Nodes live on the test's stack and are listed by
// address, so each test takes its nodes out of the inventory before they go.
constexpr GUID kGuid = {0x01234567, 0x89AB, 0xCDEF, {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}};

// The tags every listed device gets.
RecordedTags commonTags(const char16_t *itemName) {
    // The numeric types are part of the expectation, because a LONG and a ULONG of equal value are
    // different alternatives of RecordedValue. LONG(0x80000064u) is therefore stored as the
    // negative number -2147483548.
    return {
        {kTagFixed101C, LONG(1)},
        {kTagItemName, std::u16string(itemName)},
        {kTagFixed102A, LONG(0x80000064u)},
        {kTagFixed1024, LONG(1)},
        {kTagFixed1001, BoolValue{true}},
    };
}

// Starts from the common tags and assigns the specific ones over them, so a tag present in both
// would take the specific value. The result is the complete expected map, which is why a test must
// name each further tag the device gets.
RecordedTags withCommon(const char16_t *itemName, RecordedTags specific) {
    RecordedTags all = commonTags(itemName);
    // The parameter was taken by value, so binding by reference here changes only this function's
    // copy.
    for (auto &[tag, value] : specific)
        all[tag] = value;
    return all;
}

class PropertyTranslationTest : public ::testing::Test {
protected:
    // The block count is taken before the inventory exists, so whatever the inventory takes from
    // the runtime counts as something that has to be given back.
    void SetUp() override {
        liveBlocksAtStart_ = vornSimLiveBlocks();
        inventory_.emplace();
    }
    // The inventory is destroyed before the count is compared; the other way round, blocks it
    // still held would look like leaks. Nodes and bags local to the test body are already gone at
    // this point.
    void TearDown() override {
        inventory_.reset();
        EXPECT_EQ(vornSimLiveBlocks(), liveBlocksAtStart_) << "text buffers and blocks go back";
    }

    // Lists the device and fills a bag for it under the name given.
    RecordedTags translate(FakeDeviceNode &node, const char16_t *name, HRESULT expected = S_OK) {
        inventory_->append(&node, node.numberAttribute(0, nullptr));
        FakeBag bag;
        bag.setterAnswer = E_FAIL; // a setter's failure must not stop the fill
        EXPECT_EQ(fillProperties(*inventory_, wcharText(name).c_str(), bag), expected);
        EXPECT_EQ(bag.readCalls, 0) << "the fill only writes";
        inventory_->removeAll(&node, node.numberAttribute(0, nullptr));
        return recordedTags(bag);
    }

    // Takes the device by value so it can give it the identifier 0x77 without touching the
    // caller's table. A missing serial tag comes back as "(none)", which keeps it apart from a tag
    // written with empty text; the cases that expect an empty serial thus require the tag to be
    // there.
    std::u16string serialOf(DeviceAttributes device) {
        device.values[0] = 0x77;
        FakeDeviceNode node(device);
        const RecordedTags tags = translate(node, u"00000077");
        const auto found = tags.find(kTagSerialNumber);
        return found == tags.end() ? u"(none)" : std::get<std::u16string>(found->second);
    }

    // The node has a bus kind and a vendor text but no vendor number, so the answer rests on these
    // two alone. The array type of busKind admits exactly four characters and the terminator. If
    // the tag is missing, at() throws and the test fails.
    bool makerProductOf(const char (&busKind)[5], const char *vendor) {
        FakeDeviceNode node({{{1, fourCC(busKind)}}, {{0, 0x88}}, {{7, vendor}}, {}});
        return std::get<BoolValue>(translate(node, u"88").at(kTagMakerProduct)).value;
    }

    uint32_t liveBlocksAtStart_ = 0;
    std::optional<DeviceInventory> inventory_;
};

// Covers the choice between competing values: the product number comes from value 19 (0x7100)
// although value 2 holds 0x9999. Value 3, 0x1F, becomes the eight-digit upper-case serial
// "0000001F", and byte 0xB5 of the product text becomes U+00B5. Numbers and texts are keyed
// separately, so value 7 is a location part while text 7 is the vendor.
TEST_F(PropertyTranslationTest, PciBoard) {
    FakeDeviceNode node({{{1, fourCC(" pci")}},
                         {{0, 0x1A2B}, {20, kMakerPciVendorId}, {19, 0x7100}, {2, 0x9999}, {4, 3}, {6, 5}, {7, 1}, {10, 2}, {3, 0x1F}},
                         {{6, "PCI board \xB5"}, {7, "Varnholt"}, {1, "Dev1"}},
                         kGuid});
    // The item name must come back as the caller spelled it, leading zeros and lower case
    // included. The location text is expected as an empty string, not left out, although the
    // device offers no such text.
    EXPECT_EQ(translate(node, u"00001a2b"),
              withCommon(u"00001a2b", {
                                          {kTagVendorName, std::u16string(u"Varnholt")},
                                          {kTagProductName, std::u16string(u"PCI board \u00B5")},
                                          {kTagMakerProduct, BoolValue{true}},
                                          {kTagSerialNumber, std::u16string(u"0000001F")},
                                          {kTagNodeGuid, bytesOf(kGuid)},
                                          {kTagNodeName, std::u16string(u"Dev1")},
                                          {kTagVendorId, ULONG(kMakerPciVendorId)},
                                          {kTagProductId, ULONG(0x7100)},
                                          {kTagBusClass, ULONG(1)},
                                          {kTagPciLocationA, ULONG(3)},
                                          {kTagPciLocationB, ULONG(5)},
                                          {kTagPciLocationC, ULONG(1)},
                                          {kTagLocationNumber, LONG(2)},
                                          {kTagLocationText, std::u16string()},
                                      }));
}

// The code "gwup" beside the bus kind lets the serial come from text 5. The text after "USB:" has
// twenty characters and only the first sixteen are kept, so "GHIJ" is dropped.
TEST_F(PropertyTranslationTest, UsbGatewayDeviceWithSerialFromItsText) {
    FakeDeviceNode node({{{1, fourCC(" usb")}, {2, fourCC("gwup")}},
                         {{0, 0x22}, {1, kMakerUsbVendorId}, {2, 0x1234}, {21, 7}},
                         {{5, "USB:0123456789ABCDEFGHIJ"}},
                         {}});
    // Unknown vendor and product texts: empty names, no node name, counted as the maker's.
    EXPECT_EQ(translate(node, u"0x22"), withCommon(u"0x22", {
                                                                {kTagVendorName, std::u16string()},
                                                                {kTagProductName, std::u16string()},
                                                                {kTagMakerProduct, BoolValue{true}},
                                                                {kTagSerialNumber, std::u16string(u"0123456789ABCDEF")},
                                                                {kTagVendorId, ULONG(kMakerUsbVendorId)},
                                                                {kTagProductId, ULONG(0x1234)},
                                                                {kTagBusClass, ULONG(2)},
                                                                {kTagUsbLocation, ULONG(7)},
                                                            }));
}

// The serial joins two values of eight hex digits each: value 12 is 1 and gives "00000001", value
// 3 is 0xABCDEF and gives "00ABCDEF". The product number comes from value 24 rather than value 2,
// and the vendor text "Other Corp" does not stop the device from counting as the maker's.
TEST_F(PropertyTranslationTest, VxiDevice) {
    FakeDeviceNode node({{{1, fourCC(" vxi")}},
                         {{0, 0x33}, {1, kMakerVxiManufacturerId}, {24, 0x0200}, {2, 0x9}, {10, 4}, {12, 1}, {3, 0xABCDEF}},
                         {{6, "Digitiser"}, {7, "Other Corp"}, {1, "VXI0::4"}},
                         {}});
    EXPECT_EQ(translate(node, u"33"), withCommon(u"33", {
                                                            {kTagVendorName, std::u16string(u"Other Corp")},
                                                            {kTagProductName, std::u16string(u"Digitiser")},
                                                            {kTagMakerProduct, BoolValue{true}},
                                                            {kTagSerialNumber, std::u16string(u"0000000100ABCDEF")},
                                                            {kTagNodeName, std::u16string(u"VXI0::4")},
                                                            {kTagVendorId, ULONG(kMakerVxiManufacturerId)},
                                                            {kTagProductId, ULONG(0x0200)},
                                                            {kTagBusClass, ULONG(4)},
                                                            {kTagLocationNumber, LONG(4)},
                                                            {kTagLocationText, std::u16string()},
                                                        }));
}

// With no vendor value on the device, this bus kind gets no vendor number tag at all, unlike the
// kinds in VendorNumberFallsBackByBusKind.
TEST_F(PropertyTranslationTest, ModularChassisWithoutVendorNumber) {
    FakeDeviceNode node({{{1, fourCC("vbtk")}}, {{0, 0x44}, {19, 0x77}, {10, 0xFFFFFFFF}, {3, 1}}, {{7, "Varnholt"}}, {}});
    // Value 10 is written even with all bits set, and arrives through the signed setter as -1.
    // Value 3 being 1 does not count as a serial number, so that text is empty.
    EXPECT_EQ(translate(node, u"44"), withCommon(u"44", {
                                                            {kTagVendorName, std::u16string(u"Varnholt")},
                                                            {kTagProductName, std::u16string()},
                                                            {kTagMakerProduct, BoolValue{true}},
                                                            {kTagSerialNumber, std::u16string()},
                                                            {kTagProductId, ULONG(0x77)},
                                                            {kTagBusClass, ULONG(9)},
                                                            {kTagLocationNumber, LONG(-1)},
                                                            {kTagLocationText, std::u16string()},
                                                        }));
}

// A device counts as simulated when " sim" is either its bus kind or its second code. In the
// second case the bus kind still decides the bus class, so the serial port keeps class 5 and gains
// the simulated tag.
TEST_F(PropertyTranslationTest, SimulatedDevices) {
    // All bits set in value 3 means no serial number, so the serial text is expected empty. No
    // vendor number is expected either, since the device has none.
    FakeDeviceNode simulatedBus({{{1, fourCC(" sim")}}, {{0, 0x55}, {2, 0x10}, {3, 0xFFFFFFFF}}, {}, {}});
    EXPECT_EQ(translate(simulatedBus, u"55"), withCommon(u"55", {
                                                                    {kTagVendorName, std::u16string()},
                                                                    {kTagProductName, std::u16string()},
                                                                    {kTagMakerProduct, BoolValue{true}},
                                                                    {kTagSerialNumber, std::u16string()},
                                                                    {kTagSimulated, BoolValue{true}},
                                                                    {kTagProductId, ULONG(0x10)},
                                                                    {kTagBusClass, ULONG(0)},
                                                                }));
    FakeDeviceNode simulatedSerialPort({{{1, fourCC(" 232")}, {2, fourCC(" sim")}}, {{0, 0x56}, {2, 1}}, {}, {}});
    const RecordedTags tags = translate(simulatedSerialPort, u"56");
    EXPECT_EQ(tags.at(kTagSimulated), RecordedValue(BoolValue{true}));
    EXPECT_EQ(tags.at(kTagBusClass), RecordedValue(ULONG(5)));
}

// An unrecognised bus kind leaves out the bus class tag instead of writing a default, while names,
// serial and numbers are still reported. The vendor number shows the order of sources: value 23
// (0x99) is taken before value 1 (0x98).
TEST_F(PropertyTranslationTest, UnknownBusKindGetsNoBusTags) {
    FakeDeviceNode node({{{1, fourCC("zzzz")}}, {{0, 0x66}, {2, 0x1}, {23, 0x99}, {1, 0x98}}, {{7, "Varnholt"}}, {}});
    EXPECT_EQ(translate(node, u"66"), withCommon(u"66", {
                                                            {kTagVendorName, std::u16string(u"Varnholt")},
                                                            {kTagProductName, std::u16string()},
                                                            {kTagMakerProduct, BoolValue{true}},
                                                            {kTagSerialNumber, std::u16string()},
                                                            {kTagVendorId, ULONG(0x99)},
                                                            {kTagProductId, ULONG(0x1)},
                                                        }));
}

// Each device carries value 10, yet only the kind of class 10 may turn it into a location number.
// This shows that the bus kind, not the presence of the value, decides which location tags are
// written.
TEST_F(PropertyTranslationTest, BusClassOfEachKnownKind) {
    const std::pair<const char *, ULONG> kinds[] = {
        {" 232", 5}, {" 422", 5}, {" 423", 5}, {" 485", 5}, {" isa", 0}, {"iisa", 0}, {" 802", 0},
        {"1284", 0}, {"1394", 0}, {"card", 0}, {"pccd", 0}, {"4881", 3}, {"4882", 3}, {"pers", 10}};
    for (const auto &[kindText, busClass] : kinds) {
        char code[5];
        // The table holds plain pointers, so the four characters and the terminator, five bytes in
        // all, are copied into an array before fourCC takes them.
        std::memcpy(code, kindText, 5);
        FakeDeviceNode node({{{1, fourCC(code)}}, {{0, 0x99}, {10, 6}}, {}, {}});
        const RecordedTags tags = translate(node, u"99");
        EXPECT_EQ(tags.at(kTagBusClass), RecordedValue(busClass)) << kindText;
        // For "pers" the count must be 1, and for the other kinds 0. Counting instead of using
        // at() lets a missing tag be an expected result.
        EXPECT_EQ(tags.count(kTagLocationNumber), busClass == 10 ? 1u : 0u) << kindText;
    }
}

// Values 12 and 3 come first, and the text is used only when they give no serial. A non-zero value
// 12 makes sixteen digits, with value 3 filling the lower eight even when it is zero. Alone, value
// 3 makes eight digits, but 0, 1 and all bits set mean no serial. The text needs a USB device with
// the "gwup" code and the exact prefix "USB:", and at most sixteen characters of it are kept.
TEST_F(PropertyTranslationTest, SerialNumberRules) {
    const std::map<uint32_t, uint32_t> usbGateway = {{1, fourCC(" usb")}, {2, fourCC("gwup")}};
    struct Case {
        const char *what;
        DeviceAttributes device;
        std::u16string serial;
    };
    // The cases leave out value 0 because serialOf sets it, and most have no bus kind, so the
    // rules on values 12 and 3 are seen to hold without one.
    const Case cases[] = {
        {"value 12 then value 3", {{}, {{12, 1}, {3, 0xABCDEF}}, {}, {}}, u"0000000100ABCDEF"},
        {"value 12 with value 3 zero", {{}, {{12, 0xFFFFFFFF}}, {}, {}}, u"FFFFFFFF00000000"},
        {"value 3 alone", {{}, {{3, 0x1F}}, {}, {}}, u"0000001F"},
        {"value 3 is 1", {{}, {{3, 1}}, {}, {}}, u""},
        {"value 3 all bits", {{}, {{3, 0xFFFFFFFF}}, {}, {}}, u""},
        {"no serial", {{}, {}, {{5, "USB:1234"}}, {}}, u""},
        {"gateway, prefix only", {usbGateway, {}, {{5, "USB:"}}, {}}, u""},
        {"gateway, twenty digits", {usbGateway, {}, {{5, "USB:01234567890123456789"}}, {}}, u"0123456789012345"},
        {"gateway, short", {usbGateway, {}, {{5, "USB:9"}}, {}}, u"9"},
        {"gateway, other prefix", {usbGateway, {}, {{5, "usb:1234"}}, {}}, u""},
        {"gateway, value 3 wins", {usbGateway, {{3, 5}}, {{5, "USB:1234"}}, {}}, u"00000005"},
        {"usb without gateway", {{{1, fourCC(" usb")}}, {}, {{5, "USB:1234"}}, {}}, u""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(serialOf(c.device), c.serial) << c.what;
}

TEST_F(PropertyTranslationTest, MakerProductRule) {
    EXPECT_FALSE(makerProductOf(" pci", "Acme Instruments"));
    EXPECT_TRUE(makerProductOf(" pci", "Acme ZU Division"));
    EXPECT_FALSE(makerProductOf(" pci", "Acme zu"));
    EXPECT_TRUE(makerProductOf(" pci", "????"));
    EXPECT_FALSE(makerProductOf(" usb", "Acme"));
    EXPECT_TRUE(makerProductOf(" usb", "made by Varnholt"));
    EXPECT_TRUE(makerProductOf(" vxi", "Acme"));
}

// A device on one of these three buses that gives no vendor value is reported under the maker's
// number for that bus.
TEST_F(PropertyTranslationTest, VendorNumberFallsBackByBusKind) {
    const std::pair<const char *, uint32_t> kinds[] = {
        {" pci", kMakerPciVendorId}, {" usb", kMakerUsbVendorId}, {" vxi", kMakerVxiManufacturerId}};
    for (const auto &[kindText, vendor] : kinds) {
        char code[5];
        std::memcpy(code, kindText, 5);
        FakeDeviceNode node({{{1, fourCC(code)}}, {{0, 0x12}}, {}, {}});
        EXPECT_EQ(translate(node, u"12").at(kTagVendorId), RecordedValue(ULONG(vendor))) << kindText;
    }
    // With three sources present at once, value 20 must win over values 23 and 1.
    FakeDeviceNode both({{{1, fourCC(" pci")}}, {{0, 0x13}, {20, 0x20}, {23, 0x23}, {1, 0x01}}, {}, {}});
    EXPECT_EQ(translate(both, u"13").at(kTagVendorId), RecordedValue(ULONG(0x20)));
}

// A text cut short would be reported as if whole: the fill fails instead, and frees its buffers
// (the fixture counts the runtime's blocks).
TEST_F(PropertyTranslationTest, TextWhoseBufferCouldNotGrowFailsTheFill) {
    FakeDeviceNode node({{{1, fourCC("zzzz")}}, {{0, 0x14}}, {{7, "Varnholt and a vendor text far longer than a buffer"}}, {}});
    node.failTextGrowth();
    inventory_->append(&node, 0x14);
    FakeBag bag;
    bag.setterAnswer = E_FAIL;
    EXPECT_THROW(fillProperties(*inventory_, wcharText(u"14").c_str(), bag), std::bad_alloc);
    EXPECT_EQ(recordedTags(bag).count(kTagVendorName), 0u);
    inventory_->removeAll(&node, node.numberAttribute(0, nullptr));
}

// Whichever setter runs out of memory, the fill fails with E_OUTOFMEMORY rather than answer
// success for a bag without that value.
TEST_F(PropertyTranslationTest, SetterOutOfMemoryFailsTheFillAtEveryWrite) {
    FakeDeviceNode node({{{1, fourCC(" pci")}}, {{0, 0x15}, {20, kMakerPciVendorId}, {19, 7}, {3, 31}},
                         {{6, "board"}, {7, "Varnholt"}, {1, "Dev"}}, kGuid});
    inventory_->append(&node, 0x15);
    FakeBag complete;
    complete.setterAnswer = E_FAIL;
    ASSERT_EQ(fillProperties(*inventory_, wcharText(u"15").c_str(), complete), S_OK);
    ASSERT_GT(complete.writes, 10);
    for (int write = 1; write <= complete.writes; ++write) {
        FakeBag bag;
        bag.setterAnswer = E_FAIL;
        bag.outOfMemoryAtWrite = write;
        HRESULT status = S_OK;
        try {
            status = fillProperties(*inventory_, wcharText(u"15").c_str(), bag);
        } catch (HRESULT thrown) {
            status = thrown;
        }
        EXPECT_EQ(status, E_OUTOFMEMORY) << "write " << write;
        EXPECT_EQ(bag.writes, write) << "nothing is written after the failed one";
    }
    inventory_->removeAll(&node, node.numberAttribute(0, nullptr));
}

TEST_F(PropertyTranslationTest, NamesOfNoListedDeviceWriteNothing) {
    FakeDeviceNode node({{{1, fourCC(" pci")}}, {{0, 0x1A2B}}, {}, {}});
    for (const char16_t *name : {u"", u"zz", u"1a2c", u"100001a2b"})
        EXPECT_TRUE(translate(node, name, KXSYS_E_NO_ITEM).empty());
    inventory_->append(&node, 0x1A2B);
    FakeBag bag;
    bag.setterAnswer = E_FAIL;
    EXPECT_EQ(fillProperties(*inventory_, nullptr, bag), KXSYS_E_NO_ITEM);
    EXPECT_EQ(bag.writes, 0);
    inventory_->removeAll(&node, node.numberAttribute(0, nullptr));
}

// Short names of ASCII units are read in place, longer ones and others through the system code
// page: each way finds the device the name designates.
TEST_F(PropertyTranslationTest, NamesFindTheirDeviceHoweverLongAndWhateverTheirUnits) {
    FakeDeviceNode node({{{1, fourCC(" pci")}}, {{0, 0x1A2B}}, {}, {}});
    const std::u16string longName = std::u16string(40, u' ') + u"1a2b";
    const char16_t *names[] = {u"1a2b", u"0X1A2B", u" 00001a2b", longName.c_str(), u"1a2b\u00E9", u"1a2b\u4E00"};
    for (size_t i = 0; i < std::size(names); ++i) {
        const char16_t *name = names[i];
        const RecordedTags tags = translate(node, name);
        ASSERT_EQ(tags.count(kTagItemName), 1u) << "the device is found by name " << i;
        EXPECT_EQ(tags.at(kTagItemName), RecordedValue(std::u16string(name)));
    }
}

} // namespace

namespace {

// Gives each byte the character of the same number. Reading through unsigned char matters: byte
// 0xE9 must become 0x00E9, whereas a signed char would be extended to 0xFFE9.
std::u16string unitsOf(const std::string &text) {
    std::u16string units;
    for (unsigned char c : text)
        units.push_back(char16_t(c));
    return units;
}

} // namespace

// One text buffer reads the texts in turn and short and long texts take different ways to the
// bag: each text must arrive whole and unmixed with the one read before it.
TEST_F(PropertyTranslationTest, TextsOfAnyLengthArriveWholeAndSeparate) {
    // The longest length is 300, so the unsigned subtraction 300 - length below reaches zero but
    // cannot wrap.
    for (const size_t length : {size_t(0), size_t(1), size_t(31), size_t(127), size_t(128), size_t(300)}) {
        // Product and vendor lengths run against each other. At length 0 the product has one byte
        // and the vendor 309; at length 300 the product has 301 and the vendor 9. Leftovers of a
        // long text would therefore show up in a short one.
        const std::string product = std::string(length, 'p') + "\xE9";
        const std::string vendor = "Varnholt " + std::string(300 - length, 'v');
        // The name stays within ASCII, because node names go through the system's code page, where
        // a higher byte need not keep its number.
        const std::string name = std::string(length, 'n');
        FakeDeviceNode node({{{1, fourCC("zzzz")}}, {{0, 0x15}}, {{6, product}, {7, vendor}, {1, name}}, {}});
        const RecordedTags tags = translate(node, u"15");
        EXPECT_EQ(tags.at(kTagProductName), RecordedValue(unitsOf(product))) << length;
        EXPECT_EQ(tags.at(kTagVendorName), RecordedValue(unitsOf(vendor))) << length;
        // For length 0 the name tag must still exist, with empty text. A text that is present but
        // empty is thus treated differently from one the device lacks, which leaves the tag out.
        EXPECT_EQ(tags.at(kTagNodeName), RecordedValue(unitsOf(name))) << length;
    }
}

TEST_F(PropertyTranslationTest, ByIdentifierFillsAsByNameFromTheOldestNode) {
    FakeDeviceNode older({{{1, fourCC(" usb")}}, {{0, 0x16}, {3, 0x2A}}, {{7, "Varnholt"}, {1, "Older"}}, {}});
    FakeDeviceNode newer({{{1, fourCC(" vxi")}}, {{0, 0x16}}, {{1, "Newer"}}, {}});
    inventory_->append(&older, 0x16);
    inventory_->append(&newer, 0x16);
    FakeBag byName, byIdentifier, again, unlisted;
    byName.setterAnswer = E_FAIL;
    byIdentifier.setterAnswer = E_FAIL;
    again.setterAnswer = E_FAIL;
    unlisted.setterAnswer = E_FAIL;
    zu::devices::NodeText text; // shared by the fills by identifier, as a report shares it
    EXPECT_EQ(fillProperties(*inventory_, wcharText(u"00000016").c_str(), byName), S_OK);
    EXPECT_EQ(fillProperties(*inventory_, 0x16, wcharText(u"00000016").c_str(), byIdentifier, text), S_OK);
    EXPECT_EQ(fillProperties(*inventory_, 0x16, wcharText(u"00000016").c_str(), again, text), S_OK);
    EXPECT_EQ(fillProperties(*inventory_, 0x17, wcharText(u"00000017").c_str(), unlisted, text), KXSYS_E_NO_ITEM);
    EXPECT_EQ(recordedTags(byIdentifier), recordedTags(byName));
    EXPECT_EQ(recordedTags(again), recordedTags(byName)) << "a text left by the last device does not leak into the next";
    EXPECT_EQ(recordedTags(byIdentifier).at(kTagNodeName), RecordedValue(std::u16string(u"Older")));
    EXPECT_EQ(unlisted.writes, 0);
    inventory_->removeAll(&older, older.numberAttribute(0, nullptr));
    inventory_->removeAll(&newer, newer.numberAttribute(0, nullptr));
}
