// A node text is NUL-terminated within its buffer whatever length the runtime claims for it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "devices/NodeText.h"
#include "runtime/iDeviceNode.h"

namespace {

// Writes the given bytes into the buffer it is handed (which holds them) and claims a length of
// its own, as a faulty runtime might; never grows the buffer nor flags a failure.
class ClaimingNode final : public iDeviceNode {
public:
    ClaimingNode(std::string bytes, uint32_t claimedLength) : bytes_(std::move(bytes)), claimed_(claimedLength) {}

    void textAttribute(uint32_t, tTextBuffer *buffer, int32_t *) override {
        std::memcpy(buffer->data, bytes_.data(), std::min<size_t>(bytes_.size(), buffer->capacity));
        buffer->length = claimed_;
    }
    void *dataBlock(uint32_t, int32_t *) override { return nullptr; }
    uint32_t kindAttribute(uint32_t, int32_t *) override { return 0; }
    uint32_t numberAttribute(uint32_t, int32_t *) override { return 0; }
    void reservedSlot0() override {}
    void reservedSlot1() override {}
    void reservedSlot2() override {}
    void reservedSlot3() override {}
    void reservedSlot4() override {}
    void reservedSlot5() override {}
    void reservedSlot7() override {}
    void reservedSlot8() override {}
    void reservedSlot11() override {}
    void reservedSlot12() override {}
    void reservedSlot13() override {}
    void reservedSlot14() override {}
    void reservedSlot15() override {}
    void reservedSlot16() override {}

private:
    std::string bytes_;
    uint32_t claimed_;
};

TEST(NodeText, EndsWithinItsBufferWhateverLengthTheRuntimeClaims) {
    const std::string full(kTextBufferInitialCapacity, 'x');
    struct Case {
        const char *what;
        std::string bytes;
        uint32_t claimed;
        std::string expected;
    } cases[] = {
        {"the length the text has", std::string("abc", 4), 4, "abc"},
        {"a length short of the NUL", std::string("abc", 4), 2, "abc"},
        {"no length", std::string("abc", 4), 0, "abc"},
        {"a length beyond the buffer", std::string("abc", 4), 1000, "abc"},
        {"a full buffer without NUL", full, kTextBufferInitialCapacity, full.substr(1)},
        {"a full buffer without NUL, beyond", full, 1000, full.substr(1)},
    };
    for (const Case &c : cases) {
        ClaimingNode node(c.bytes, c.claimed);
        zu::devices::NodeText text;
        text.read(node, 7);
        EXPECT_EQ(std::string(text.c_str()), c.expected) << c.what;
    }
}

} // namespace
