// Node names and serial numbers go to the host through the system's ANSI code page: bytes at and
// above 0x80 arrive as that code page's characters, short texts (converted in place) and long ones
// (converted into runtime memory) alike, and a conversion that fails fails the fill. The cases of
// the code page in force run: Windows-1252 by default, 932 in the run under a Japanese locale.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "FakeDeviceNode.h"
#include "RecordedTags.h"
#include "support/WideText.h"
#include "devices/DeviceInventory.h"
#include "devices/PropertyTranslation.h"
#include "vornSim.h"

namespace {

using testbags::FakeBag;

using namespace zu::devices;

struct TextCase {
    const char *what;
    std::string nodeName; // bytes as the runtime hands them out
    std::u16string expectedName;
    std::string serial; // the bytes after "USB:" of a gateway device's text 5
    std::u16string expectedSerial;
};

std::string repeated(const std::string &part, size_t times) {
    std::string out;
    while (times-- != 0)
        out += part;
    return out;
}

std::u16string repeated(const std::u16string &part, size_t times) {
    std::u16string out;
    while (times-- != 0)
        out += part;
    return out;
}

// Long enough that the name is converted into runtime memory rather than in place.
constexpr size_t kLongRepeat = 70;

std::vector<TextCase> casesOf(UINT codePage) {
    if (codePage == 1252)
        return {
            {"euro, umlaut, Y diaeresis", "Ger\xE4t \x80 \x9F", u"Ger\u00E4t \u20AC \u0178", "\x80\xE9" "12", u"\u20AC\u00E9" "12"},
            {"long", repeated("\x80" "a", kLongRepeat), repeated(u"\u20ACa", kLongRepeat), "\xFC", u"\u00FC"},
        };
    if (codePage == 932)
        return {
            {"kana, kanji, half-width kana", "\x82\xA0\x82\xA2 \x93\xFA\x96\x7B \xB1", u"\u3042\u3044 \u65E5\u672C \uFF71",
             repeated("\x82\xA0", 8), repeated(u"\u3042", 8)},
            {"long", repeated("\x93\xFA", kLongRepeat), repeated(u"\u65E5", kLongRepeat), "\xB1\xB2", u"\uFF71\uFF72"},
        };
    return {};
}

// The code page the run's locale selects (ZU_TEST_CODE_PAGE), Windows-1252 unless told.
UINT codePageOfThisRun() {
    const char *told = std::getenv("ZU_TEST_CODE_PAGE");
    return told != nullptr ? UINT(std::atoi(told)) : 1252u;
}

class SystemCodePageTexts : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(GetACP(), codePageOfThisRun()) << "the locale of the run selects the code page";
        cases_ = casesOf(GetACP());
        ASSERT_FALSE(cases_.empty());
        liveBlocksAtStart_ = vornSimLiveBlocks();
    }
    void TearDown() override {
        vornSimFailAllocations(0, 0);
        EXPECT_EQ(vornSimLiveBlocks(), liveBlocksAtStart_) << "text buffers and wide texts go back";
    }

    static FakeDeviceNode gatewayDevice(const TextCase &c) {
        return FakeDeviceNode({{{1, fourCC(" usb")}, {2, fourCC("gwup")}},
                               {{0, 0x42}},
                               {{1, c.nodeName}, {5, "USB:" + c.serial}},
                               {}});
    }

    // The tags of the device, or nothing when the fill threw std::bad_alloc; with `failing`, the
    // runtime allocation of that number (from 0) fails during the fill.
    std::optional<RecordedTags> fill(FakeDeviceNode &node, std::optional<uint32_t> failing = std::nullopt) {
        DeviceInventory inventory;
        inventory.append(&node, 0x42);
        FakeBag bag;
        bag.setterAnswer = E_FAIL; // a setter's failure must not stop the fill
        std::optional<RecordedTags> tags;
        if (failing)
            vornSimFailAllocations(*failing, 1);
        try {
            EXPECT_EQ(fillProperties(inventory, wcharText(u"00000042").c_str(), bag), S_OK);
            tags = recordedTags(bag);
        } catch (const std::bad_alloc &) {
        }
        vornSimFailAllocations(0, 0);
        inventory.removeAll(&node, node.numberAttribute(0, nullptr));
        return tags;
    }

    std::vector<TextCase> cases_;
    uint32_t liveBlocksAtStart_ = 0;
};

TEST_F(SystemCodePageTexts, NodeNameAndSerialArriveAsTheCodePagesCharacters) {
    for (const TextCase &c : cases_) {
        FakeDeviceNode node = gatewayDevice(c);
        const std::optional<RecordedTags> tags = fill(node);
        ASSERT_TRUE(tags) << c.what;
        EXPECT_EQ(tags->at(kTagNodeName), RecordedValue(c.expectedName)) << c.what;
        EXPECT_EQ(tags->at(kTagSerialNumber), RecordedValue(c.expectedSerial)) << c.what;
    }
}

// Each runtime allocation of the fill fails in turn: the fill either fails or hands out every
// text whole; a name whose conversion ran out of memory is never reported empty or cut.
TEST_F(SystemCodePageTexts, AConversionThatFailsFailsTheFill) {
    const TextCase &longName = cases_.back();
    FakeDeviceNode node = gatewayDevice(longName);
    const std::optional<RecordedTags> reference = fill(node);
    ASSERT_TRUE(reference);
    ASSERT_EQ(reference->at(kTagNodeName), RecordedValue(longName.expectedName));

    int failedFills = 0;
    bool completed = false;
    for (uint32_t after = 0; after < 16 && !completed; ++after) {
        const std::optional<RecordedTags> tags = fill(node, after);
        if (!tags) {
            ++failedFills;
            continue;
        }
        EXPECT_EQ(*tags, *reference) << "a fill that succeeds is complete (allocation " << after << " failing)";
        completed = true;
    }
    EXPECT_TRUE(completed) << "a fill with its allocations all to spare succeeds";
    EXPECT_GE(failedFills, 3) << "the text buffer, its growth for the long name and the name's wide text";
}

} // namespace
