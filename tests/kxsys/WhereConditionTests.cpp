// --where conditions: parsed as the tag's type reads the value, matched against device records.
#include "KxsysError.h"
#include "filter/TextMatch.h"
#include "filter/WhereCondition.h"

#include <gtest/gtest.h>

namespace kxsys {
namespace {

// These tests check that --where conditions are read according to the type of the tag they name,
// and that filtering keeps just the devices that meet them. The main test follows the whole path:
// parseWhereCondition turns each text into a condition, and devicesMeeting applies the set to
// three fixed devices. Texts that cannot be read must throw UsageError, and the wording of its
// message is checked. The pattern matcher is also tested by itself, without any records.
constexpr GUID kNodeGuid = {0x3F1E2D4C, 0x5B6A, 0x4978, {0x86, 0x95, 0xA4, 0xB3, 0xC2, 0xD1, 0xE0, 0xF1}};

// The last property is negative so that it can be asked for in two ways: 4294967296 - 2147483548 =
// 2147483748, which is 0x80000064. The board has no product name, so "product~=7155" can only
// match through the id.
const DeviceRecord kPciBoard{"00001a2b",
                             {{kTagFixed1001, kxSysTypeBool, true},
                              {kTagBusClass, kxSysTypeULong, uint32_t(1)},
                              {kTagVendorId, kxSysTypeULong, uint32_t(0x1D7A)},
                              {kTagVendorName, kxSysTypeString, std::string("Varnholt")},
                              {kTagProductId, kxSysTypeULong, uint32_t(0x7155)},
                              {kTagMakerProduct, kxSysTypeBool, true},
                              {kTagLocationNumber, kxSysTypeLong, int32_t(0)},
                              {kTagPciLocationA, kxSysTypeULong, uint32_t(3)},
                              {kTagPciLocationB, kxSysTypeULong, uint32_t(0)},
                              {kTagPciLocationC, kxSysTypeULong, uint32_t(0)},
                              {kTagNodeGuid, kxSysTypeGuid, kNodeGuid},
                              {kTagFixed102A, kxSysTypeLong, int32_t(-2147483548)}}};
// It shares the vendor id of the first board but not the name, so "vendor=0x1d7a" finds both
// boards while "vendor=Varnholt" leaves this one out.
const DeviceRecord kOemBoard{"00003100",
                             {{kTagFixed1001, kxSysTypeBool, true},
                              {kTagBusClass, kxSysTypeULong, uint32_t(1)},
                              {kTagVendorId, kxSysTypeULong, uint32_t(0x1D7A)},
                              {kTagVendorName, kxSysTypeString, std::string("Kestrel Instruments")},
                              {kTagMakerProduct, kxSysTypeBool, false}}};
// This is the reverse: the same vendor name without an id, so a condition on the vendor number
// passes it by.
const DeviceRecord kSerialPort{"00006001",
                               {{kTagFixed1001, kxSysTypeBool, true},
                                {kTagBusClass, kxSysTypeULong, uint32_t(5)},
                                {kTagVendorName, kxSysTypeString, std::string("Varnholt")}}};

// Which of the three devices each set of conditions lets through.
TEST(WhereCondition, MatchesSomeNoneOrAllDevices) {
    // All conditions of a case must hold, and an empty set lets every device through.
    // "vendor=7546" keeps the two boards and "vendor=Varnholt" the first board and the serial
    // port, so together they leave only the first board. An empty value is a real comparison, not
    // a wildcard: "kTagVendorName=" finds nothing here.
    struct Case {
        std::vector<std::string> conditions;
        std::vector<std::string> items;
    } cases[] = {
        {{}, {"00001a2b", "00003100", "00006001"}},
        {{"kTagFixed1001=true"}, {"00001a2b", "00003100", "00006001"}},
        {{"kTagFixed1001=false"}, {}},
        {{"bus=pci"}, {"00001a2b", "00003100"}},
        {{"bus=1"}, {"00001a2b", "00003100"}},
        {{"bus=serial"}, {"00006001"}},
        {{"kTagBusClass=0x1", "kTagMakerProduct=false"}, {"00003100"}},
        {{"vendor=Varnholt"}, {"00001a2b", "00006001"}},
        {{"vendor=0x1d7a"}, {"00001a2b", "00003100"}},
        {{"vendor=7546", "vendor=Varnholt"}, {"00001a2b"}},
        {{"vendor=Varnholt (0x1D7A)"}, {"00001a2b"}},
        // Texts and columns compare without regard to case; numbers exactly.
        {{"vendor=varnholt"}, {"00001a2b", "00006001"}},
        {{"kTagVendorName=VARNHOLT"}, {"00001a2b", "00006001"}},
        {{"bus=PCI"}, {"00001a2b", "00003100"}},
        {{"vendor=VARNHOLT (0x1d7a)"}, {"00001a2b"}},
        {{"kTagVendorName=Varnhol"}, {}},
        // Patterns: * any run, ? one character, anywhere in the text unless ^ or $ anchor it, case aside.
        {{"vendor~=varn*"}, {"00001a2b", "00006001"}},
        {{"vendor~=*(0x1D7A)"}, {"00001a2b", "00003100"}},
        {{"kTagVendorName~=*instr?ments"}, {"00003100"}},
        {{"kTagVendorName~=kestrel"}, {"00003100"}},
        {{"kTagVendorName~=^instruments"}, {}},
        {{"kTagVendorName~=^kestrel$"}, {}},
        {{"kTagVendorName~=^kestrel instruments$"}, {"00003100"}},
        {{"product~=7155"}, {"00001a2b"}},
        {{"kTagVendorName~=*"}, {"00001a2b", "00003100", "00006001"}},
        {{"location~=^3/"}, {"00001a2b"}},
        {{"bus~=p?i"}, {"00001a2b", "00003100"}},
        {{"item~=0000?1??"}, {"00003100"}},
        {{"item~=*1A2B"}, {"00001a2b"}},
        {{"vendor~=varn*", "bus=serial"}, {"00006001"}},
        {{"item=1A2B"}, {"00001a2b"}},
        {{"location=3/0/0"}, {"00001a2b"}},
        {{"kTagFixed102A=0x80000064"}, {"00001a2b"}},
        {{"kTagFixed102A=-2147483548"}, {"00001a2b"}},
        {{"kTagLocationNumber=0"}, {"00001a2b"}}, // a device without the tag never matches
        {{"kTagNodeGuid=3f1e2d4c-5b6a-4978-8695-a4b3c2d1e0f1"}, {"00001a2b"}},
        {{"kTagVendorName="}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.conditions));
        // A condition that fails to parse throws out of the loop and fails the test, so a typing
        // error in the table cannot pass as an empty match.
        std::vector<WhereCondition> conditions;
        for (const std::string &text : c.conditions)
            conditions.push_back(parseWhereCondition(text));
        std::vector<std::string> items;
        for (const DeviceRecord &device : devicesMeeting(conditions, {kPciBoard, kOemBoard, kSerialPort}))
            items.push_back(device.item);
        // Comparing whole lists also checks the order: matching devices come out in the order they
        // went in.
        EXPECT_EQ(items, c.items);
    }
}

// The numbers sit at the edges of their types: 4294967296 is 2^32, the first value too large for
// ulong, and 2147483648 is 2^31, the first decimal too large for a signed tag. The signed tag
// still takes hex above that, as 0x80000064 does in the test before. An unknown name is reported
// with either operator, and tag names are case-sensitive, so "kTagVendorid" is unknown.
TEST(WhereCondition, RefusesUnknownNamesAndValuesThatDoNotParse) {
    struct Case {
        const char *text;
        const char *message;
    } cases[] = {
        {"kTagVendorid=1", "--where: unknown name 'kTagVendorid' (a tag name such as kTagVendorId, or one of item, bus,"},
        {"colour=red", "--where: unknown name 'colour'"},
        {"bus", "--where needs NAME=VALUE or NAME~=PATTERN, not 'bus'"},
        {"=pci", "--where needs NAME=VALUE"},
        {"~=pci", "--where needs NAME=VALUE"},
        {"kTagVendorId~=0x1*", "--where kTagVendorId~=: a pattern matches texts, and kTagVendorId is of type ulong"},
        {"colour~=red", "--where: unknown name 'colour'"},
        {"kTagVendorId=0x1G", "--where kTagVendorId: '0x1G' is not an unsigned 32-bit number"},
        {"kTagVendorId=-1", "--where kTagVendorId: '-1' is not an unsigned 32-bit number"},
        {"kTagVendorId=4294967296", "--where kTagVendorId: '4294967296' is not an unsigned 32-bit number"},
        {"kTagProductId=", "--where kTagProductId: '' is not an unsigned 32-bit number"},
        {"kTagFixed102A=2147483648", "--where kTagFixed102A: '2147483648' is not a signed 32-bit number"},
        {"kTagSimulated=yes", "--where kTagSimulated: 'yes' is not true or false"},
        {"kTagNodeGuid={3F1E2D4C}", "--where kTagNodeGuid: '{3F1E2D4C}' is not an identifier"},
        {"bus=ieee", "--where bus: 'ieee' is not a bus (other, pci, usb, ieee488, vxi, serial, chassis)"},
        {"item=zz", "--where item: 'zz' is not an item name"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        try {
            parseWhereCondition(c.text);
            // This line is reached only when nothing was thrown; without it an accepted text would
            // go unnoticed.
            ADD_FAILURE() << "accepted";
        } catch (const UsageError &error) {
            // rfind with position 0 can match only at the start, so the case gives the beginning
            // of the message and the rest may vary.
            EXPECT_EQ(std::string(error.what()).rfind(c.message, 0), 0u) << error.what();
        }
    }
}

// A command that reads names of its own first (the lab's station and state) has them listed too.
TEST(WhereCondition, AnUnknownNameListsTheCommandsOwnNamesBeforeTheColumns) {
    try {
        // The second argument only extends the list in the message; "colour" is in neither group
        // and is still refused.
        parseWhereCondition("colour=red", {"station", "state"});
        ADD_FAILURE() << "accepted";
    } catch (const UsageError &error) {
        // The list stands in the middle of the message, so it is searched for anywhere, and its
        // order is part of the expected text.
        EXPECT_NE(std::string(error.what()).find("or one of station, state, item, bus, vendor"), std::string::npos)
            << error.what();
    }
}

TEST(TextMatch, PatternsAreFoundAnywhereUnlessAnchoredCaseAsideAndCountCharactersNotBytes) {
    struct Case {
        const char *pattern;
        const char *text;
        bool matches;
    } cases[] = {
        {"*", "", true},            {"?", "", false},           {"", "", true},          {"", "x", true},
        {"varn", "Varnholt", true}, {"HOLT", "varnholt", true}, {"olh", "Varnholt", false},
        {"^varn", "Varnholt", true}, {"^holt", "Varnholt", false}, {"holt$", "Varnholt", true},
        {"varn$", "Varnholt", false}, {"^varn$", "Varnholt", false}, {"^varnholt$", "VARNHOLT", true},
        {"^", "", true},            {"^$", "", true},           {"^$", "x", false},      {"$", "x", true},
        {"^v*t$", "Varnholt", true}, {"^v?r", "Varnholt", true}, {"^?$", "ab", false},
        {"a*a*a*a", "banana", false}, {"b?n*a", "banana", true}, {"n?n", "banana", true},
        {"^?$", "\xC3\xA9", true},  // one character of two bytes
        {"^??$", "\xC3\xA9", false}, {"^Caf?$", "Caf\xC3\xA9", true}, {"\xC3\xA9$", "caf\xC3\xA9", true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(patternMatches(c.pattern, c.text), c.matches) << c.pattern << " / " << c.text;
    // This comparison covers the whole text, so a common beginning such as "pci" in "pcie" is not
    // enough.
    EXPECT_TRUE(sameTextIgnoringCase("PCI-7155", "pci-7155"));
    EXPECT_FALSE(sameTextIgnoringCase("pci", "pcie"));
}

} // namespace
} // namespace kxsys
