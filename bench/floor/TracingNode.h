// A device node that passes every call on to a real one and writes down what was asked and what
// came back: how a floor is shown to make exactly the module's reads.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/iDeviceNode.h"

namespace bench {

// The slot tells which method was called, by the number missing from the reservedSlot names below:
// 6, 9, 10 or 17. Equality includes the answer, so equal requests with different replies do not
// match.
struct NodeRead {
    int slot;
    uint32_t attribute;
    std::string answer;
    bool operator==(const NodeRead &other) const {
        return slot == other.slot && attribute == other.attribute && answer == other.answer;
    }
};

// Each call is forwarded before it is recorded, so the entry holds the answer the caller receives.
// The status goes through to the caller but is not recorded. The wrapped node is held by reference
// and must outlive this object.
class TracingNode final : public iDeviceNode {
public:
    explicit TracingNode(iDeviceNode &node) : node_(node) {}

    std::vector<NodeRead> reads;

    void *dataBlock(uint32_t code, int32_t *status) override {
        void *block = node_.dataBlock(code, status);
        // Records just the sixteen bytes at kNodeGuidOffset, with an explicit length so that zero
        // bytes among them are kept. A block that is not null must reach that far, whatever the
        // code. It passes on unfreed, and freeing it is left to the caller.
        reads.push_back({6, code, block != nullptr ? std::string(static_cast<const char *>(block) + kNodeGuidOffset, 16) : ""});
        return block;
    }
    uint32_t kindAttribute(uint32_t attribute, int32_t *status) override {
        const uint32_t answer = node_.kindAttribute(attribute, status);
        reads.push_back({9, attribute, std::to_string(answer)});
        return answer;
    }
    uint32_t numberAttribute(uint32_t attribute, int32_t *status) override {
        const uint32_t answer = node_.numberAttribute(attribute, status);
        reads.push_back({10, attribute, std::to_string(answer)});
        return answer;
    }
    void textAttribute(uint32_t attribute, tTextBuffer *buffer, int32_t *status) override {
        node_.textAttribute(attribute, buffer, status);
        // The text is copied at once, since LeanText reuses its buffer for the next read.
        reads.push_back({17, attribute, buffer->data != nullptr ? std::string(buffer->data) : ""});
    }

private:
    // A call outside the four recorded methods ends the run instead of going unnoticed.
    [[noreturn]] static void unused() { std::abort(); }
    void reservedSlot0() override { unused(); }
    void reservedSlot1() override { unused(); }
    void reservedSlot2() override { unused(); }
    void reservedSlot3() override { unused(); }
    void reservedSlot4() override { unused(); }
    void reservedSlot5() override { unused(); }
    void reservedSlot7() override { unused(); }
    void reservedSlot8() override { unused(); }
    void reservedSlot11() override { unused(); }
    void reservedSlot12() override { unused(); }
    void reservedSlot13() override { unused(); }
    void reservedSlot14() override { unused(); }
    void reservedSlot15() override { unused(); }
    void reservedSlot16() override { unused(); }

    iDeviceNode &node_;
};

} // namespace bench
