// Item names: formatting identifiers and reading names back.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <string>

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

// The cases are the table that kxsys's and the Python package's tests read too.
TEST(ItemName, ParsesTheWayAHexScanDoes) {
    std::ifstream file(std::string(ZU_TEST_DATA) + "/item-names.json", std::ios::binary);
    ASSERT_TRUE(file) << "tests/data/item-names.json";
    const nlohmann::json table = nlohmann::json::parse(file);
    ASSERT_FALSE(table.at("cases").empty());
    for (const nlohmann::json &c : table.at("cases")) {
        const std::string name = c.at("name").get<std::string>();
        const std::optional<uint32_t> identifier =
            c.at("identifier").is_null() ? std::nullopt : std::optional<uint32_t>(c.at("identifier").get<uint32_t>());
        EXPECT_EQ(parseItemName(name.c_str()), identifier) << name;
    }
    EXPECT_EQ(parseItemName(nullptr), std::nullopt);
}

} // namespace
