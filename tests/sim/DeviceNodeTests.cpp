/*
 * Reads the attributes of a device node through its own interface: codes, numbers, texts and the
 * guid block. A test inserts a device from JSON, takes the node from the insertion notification
 * and calls it directly. Texts go into a buffer that the node may replace by a larger one, and the
 * guid comes as a block that the caller must free. Counts of live blocks taken before and after
 * show that neither path leaks, and forced allocation failures show what is left when memory runs
 * out.
 */
#include "SimTestSupport.h"

#include <cstring>

namespace {

using simtest::RecordingObserver;
using simtest::ScopedRegistration;
using simtest::SimTest;
using simtest::TextBuffer;

// Inserts one device and hands out its node, valid while the device is present.
class DeviceNodeTest : public SimTest {
protected:
    // The control call returns a handle and not the node, so the node is taken from the newest
    // notification. The wait is needed because the notification comes from another thread. If
    // nothing was announced the result is null, which the tests check before using it.
    vorn::DeviceNode *insert(const std::string &json) {
        const uint32_t handle = vornSimInsertDevice(json.c_str());
        EXPECT_NE(handle, 0u) << json;
        vornSimWaitIdle();
        const auto seen = inserted.notifications();
        return seen.empty() ? nullptr : seen.back().node;
    }

    RecordingObserver inserted, removed;
    ScopedRegistration registration{&inserted, &removed};
};

TEST_F(DeviceNodeTest, CodesAndValuesAnswerTheirAttributesAndZeroWhenAbsent) {
    vorn::DeviceNode *node = insert(R"({"codes": {"1": " pci", "3": "none", "7": "sevn", "8": "eigt", "31": "last", "32": "high"},
                                   "values": {"0": "0x00001a2b", "2": 28785, "21": "0xFFFFFFFF",
                                              "31": 31, "32": 32, "4000000000": 9}})");
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->kindAttribute(1, nullptr), vorn::fourCC(" pci"));
    EXPECT_EQ(node->kindAttribute(3, nullptr), vorn::fourCC("none"));
    // Codes and numbers are separate sets: attribute 2 has the number 28785 but no code, so asked
    // for as a code it answers 0.
    EXPECT_EQ(node->kindAttribute(2, nullptr), 0u);
    EXPECT_EQ(node->numberAttribute(0, nullptr), 0x1a2bu);
    EXPECT_EQ(node->numberAttribute(2, nullptr), 28785u);
    EXPECT_EQ(node->numberAttribute(21, nullptr), 0xFFFFFFFFu);
    EXPECT_EQ(node->numberAttribute(19, nullptr), 0u);
    // Small and large attribute numbers alike, on both sides of any internal table's end.
    EXPECT_EQ(node->kindAttribute(7, nullptr), vorn::fourCC("sevn"));
    EXPECT_EQ(node->kindAttribute(8, nullptr), vorn::fourCC("eigt"));
    EXPECT_EQ(node->kindAttribute(9, nullptr), 0u);
    EXPECT_EQ(node->kindAttribute(31, nullptr), vorn::fourCC("last"));
    EXPECT_EQ(node->kindAttribute(32, nullptr), vorn::fourCC("high"));
    EXPECT_EQ(node->kindAttribute(33, nullptr), 0u);
    EXPECT_EQ(node->numberAttribute(31, nullptr), 31u);
    EXPECT_EQ(node->numberAttribute(32, nullptr), 32u);
    EXPECT_EQ(node->numberAttribute(4000000000u, nullptr), 9u);
    EXPECT_EQ(node->numberAttribute(0xFFFFFFFFu, nullptr), 0u);
}

TEST_F(DeviceNodeTest, TextsArriveInWindows1252AndUnknownAsFourQuestionMarks) {
    vorn::DeviceNode *node = insert(R"({"texts": {"6": "", "7": "M\u00fcller \u20ac", "1": "\u65e5x", "8": "c", "31": "a", "32": "b"}})");
    ASSERT_NE(node, nullptr);
    struct Case { uint32_t attribute; std::string text; };
    const Case cases[] = {
        {7, "M\xFC" "ller \x80"}, // ü and the euro sign have their 1252 bytes
        {1, "?x"},                 // outside the code page
        {6, ""},
        {5, "????"},               // not given
        {8, "c"},
        {9, "????"},
        {31, "a"},
        {32, "b"},
        {33, "????"},
    };
    for (const Case &c : cases) {
        TextBuffer text;
        node->textAttribute(c.attribute, &text.buffer, nullptr);
        EXPECT_EQ(text.text(), c.text) << "text " << c.attribute;
        EXPECT_EQ(text.buffer.length, c.text.size() + 1);
        EXPECT_EQ(text.buffer.failed, 0);
    }
}

TEST_F(DeviceNodeTest, TextBufferGrowsToTheNextMultipleOf32ThatFits) {
    // With the terminator these need 32, 41 and 71 bytes, so the capacities become 32, 64 and 96.
    // The first fills the starting 32 bytes exactly and must not grow.
    const std::string exact31(31, 'a'), grows64(40, 'b'), grows96(70, 'c');
    vorn::DeviceNode *node = insert(R"({"texts": {"1": ")" + exact31 + R"(", "2": ")" + grows64 + R"(", "3": ")" +
                               grows96 + R"("}})");
    ASSERT_NE(node, nullptr);
    const uint32_t liveBefore = vornSimLiveBlocks();
    struct Case { uint32_t attribute; const std::string &text; uint32_t capacity; };
    const Case cases[] = {{1, exact31, 32}, {2, grows64, 64}, {3, grows96, 96}};
    for (const Case &c : cases) {
        // Made anew for each case, so that it starts at 32 bytes again and is gone before the live
        // blocks are counted below.
        TextBuffer text;
        node->textAttribute(c.attribute, &text.buffer, nullptr);
        EXPECT_EQ(text.text(), c.text);
        EXPECT_EQ(text.buffer.capacity, c.capacity);
        EXPECT_EQ(text.buffer.length, c.text.size() + 1);
        EXPECT_EQ(text.buffer.failed, 0);
    }
    EXPECT_EQ(vornSimLiveBlocks(), liveBefore) << "the replaced 32-byte blocks were not freed";
}

TEST_F(DeviceNodeTest, FailedGrowthFlagsTheBufferAndKeepsTheLongestPrefix) {
    const std::string longText(50, 'z');
    vorn::DeviceNode *node = insert(R"({"texts": {"7": ")" + longText + R"("}})");
    ASSERT_NE(node, nullptr);
    TextBuffer text;
    // Kept to show that a failed growth leaves the old block in place and does not free or swap
    // it.
    char *original = text.buffer.data;
    vornSimFailAllocations(0, 1);
    int32_t status = 0;
    node->textAttribute(7, &text.buffer, &status);
    // Failures are switched off again before the checks, so that nothing after this call is hit by
    // them.
    vornSimFailAllocations(0, 0);
    EXPECT_EQ(text.buffer.failed, 1);
    EXPECT_LT(status, 0);
    EXPECT_EQ(text.buffer.data, original);
    EXPECT_EQ(text.buffer.capacity, 32u);
    // The 50 characters need 51 bytes, but 32 remain: 31 characters and the terminator. The length
    // of 32 describes what was stored and not what was asked for.
    EXPECT_EQ(text.text(), std::string(31, 'z'));
    EXPECT_EQ(text.buffer.length, 32u);
}

TEST_F(DeviceNodeTest, GuidBlockHoldsTheIdentifierInMemoryLayoutAtByte8) {
    vorn::DeviceNode *node = insert(R"({"guid": "{01234567-89AB-CDEF-0123-456789ABCDEF}"})");
    ASSERT_NE(node, nullptr);
    const uint32_t liveBefore = vornSimLiveBlocks();
    auto *block = static_cast<uint8_t *>(node->dataBlock(vorn::kGuidBlockCode, nullptr));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(vornSimLiveBlocks(), liveBefore + 1) << "the block must come from the runtime allocator";
    // The first three fields are stored with the low byte first, so 01234567 becomes 67 45 23 01
    // and 89AB becomes AB 89. The last eight bytes stay in the order in which they are written.
    const uint8_t expected[16] = {0x67, 0x45, 0x23, 0x01, 0xAB, 0x89, 0xEF, 0xCD,
                                  0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
    EXPECT_EQ(std::memcmp(block + vorn::kGuidBlockOffset, expected, 16), 0);
    // The block belongs to the caller and goes back through the runtime's own allocator; otherwise
    // the final count would be one too high.
    _memDelete(block);

    EXPECT_EQ(node->dataBlock(0x4945, nullptr), nullptr) << "another block code";
    vornSimFailAllocations(0, 1);
    EXPECT_EQ(node->dataBlock(vorn::kGuidBlockCode, nullptr), nullptr) << "a block that could not be had";
    vornSimFailAllocations(0, 0);
    // Back to the starting count: neither the unknown code nor the failed allocation left a block
    // behind.
    EXPECT_EQ(vornSimLiveBlocks(), liveBefore);
}

TEST_F(DeviceNodeTest, NodeWithoutGuidHasNoBlock) {
    vorn::DeviceNode *node = insert(simtest::deviceJson(7));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->dataBlock(vorn::kGuidBlockCode, nullptr), nullptr);
}

// The call has no status: one passed all the same is refused as "no such block", whether the
// node has the block or not, and no block is made.
TEST_F(DeviceNodeTest, StatusWordPassedForTheBlockIsRefused) {
    for (const std::string &json : {std::string(R"({"guid": "{01234567-89AB-CDEF-0123-456789ABCDEF}"})"),
                                    simtest::deviceJson(8)}) {
        // The device of the first round is still present in the second; insert takes the newest
        // notification and so returns the right node.
        vorn::DeviceNode *node = insert(json);
        ASSERT_NE(node, nullptr);
        // Taken after the insertion, because the device itself may hold blocks.
        const uint32_t liveBefore = vornSimLiveBlocks();
        int32_t status = 0;
        EXPECT_EQ(node->dataBlock(vorn::kGuidBlockCode, &status), nullptr) << json;
        EXPECT_EQ(status, vorn::kNoSuchBlock) << json;
        EXPECT_EQ(vornSimLiveBlocks(), liveBefore);
    }
}

} // namespace
