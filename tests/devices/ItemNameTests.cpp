// Item names: formatting identifiers and reading names back.
#include <gtest/gtest.h>

#include "support/WideText.h"
#include "devices/ItemName.h"

namespace {

using zu::devices::makeItemName;
using zu::devices::parseItemName;

TEST(ItemName, IsEightLowerCaseDigitsWithLeadingZeros) {
    EXPECT_EQ(wide(makeItemName(0x1A2B).c_str()), u"00001a2b");
    EXPECT_EQ(wide(makeItemName(0).c_str()), u"00000000");
    EXPECT_EQ(wide(makeItemName(0xDEADBEEF).c_str()), u"deadbeef");
}

// The worker renames one enumerator's name for every change it tells: an item name is rewritten in
// its own block, anything else is replaced by a whole name.
TEST(ItemName, RewritesAnItemNameInItsOwnBlock) {
    zu::tsq::WideString name = makeItemName(0xFFFFFFFF);
    const WCHAR *block = name.c_str();
    zu::devices::rewriteItemName(name, 0x1A2B);
    EXPECT_EQ(wide(name.c_str()), u"00001a2b");
    EXPECT_EQ(name.c_str(), block);
    zu::devices::rewriteItemName(name, 0xDEADBEEF);
    EXPECT_EQ(wide(name.c_str()), u"deadbeef");

    for (zu::tsq::WideString other : {zu::tsq::WideString(), zu::tsq::WideString("abc"), zu::tsq::WideString("123456789")}) {
        zu::devices::rewriteItemName(other, 0x42);
        EXPECT_EQ(wide(other.c_str()), u"00000042");
        EXPECT_EQ(other.size(), zu::devices::kItemNameLength);
    }
}

TEST(ItemName, ParsesTheWayAHexScanDoes) {
    struct Case {
        const char *name;
        std::optional<uint32_t> identifier;
    };
    const Case cases[] = {
        {"00001a2b", 0x1A2B},
        {"00001A2B", 0x1A2B},
        {"1a2b", 0x1A2B},
        {"0x1a2b", 0x1A2B},
        {"0X1A2B", 0x1A2B},
        {" 1a2b", 0x1A2B},
        {"\t\n 1a2b", 0x1A2B},
        {"1a2b and more", 0x1A2B},
        {"1a2bzz", 0x1A2B},
        {"0xzz", 0},           // the 0 is the number when no digit follows the x
        {"ffffffff", 0xFFFFFFFF},
        {"000001a2b", 0x1A2B}, // nine digits that still fit
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"zz", std::nullopt},
        {"x1a2b", std::nullopt},
        {"-1a2b", std::nullopt},    // would wrap onto another identifier
        {"100001a2b", std::nullopt}, // beyond 32 bits: names nothing rather than 0x1a2b
        {"fffffffff", std::nullopt},
        {nullptr, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(parseItemName(c.name), c.identifier) << (c.name ? c.name : "(null)");
}

} // namespace
