// A device node of the test's own: attributes from maps, texts handed out the way the runtime
// does (its text buffer, grown in runtime memory), and a way to make that growth fail.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <string>

#include <winapi.h>

#include "runtime/RuntimeMemory.h"
#include "runtime/iDeviceNode.h"

struct DeviceAttributes {
    std::map<uint32_t, uint32_t> codes;
    std::map<uint32_t, uint32_t> values;
    std::map<uint32_t, std::string> texts; // absent: "????"
    std::optional<GUID> guid;
};

class FakeDeviceNode final : public iDeviceNode {
public:
    explicit FakeDeviceNode(DeviceAttributes attributes) : attributes_(std::move(attributes)) {}

    // The next text that needs a larger buffer keeps the old one, flags the failure and leaves
    // the buffer full of the text's first characters without a terminating NUL.
    void failTextGrowth() { failGrowth_ = true; }
    DeviceAttributes &attributes() { return attributes_; }

    // A status word, which the call does not have, is answered as the strictest runtime would:
    // a negative "no such block" and no block.
    void *dataBlock(uint32_t code, int32_t *mustBeNull) override {
        if (mustBeNull != nullptr) {
            *mustBeNull = -2;
            return nullptr;
        }
        if (code != kNodeGuidBlock || !attributes_.guid)
            return nullptr;
        auto *block = static_cast<unsigned char *>(_memNewUsingCRT(kNodeGuidOffset + sizeof(GUID), 0, nullptr));
        if (block != nullptr) {
            std::memset(block, 0xEE, kNodeGuidOffset);
            std::memcpy(block + kNodeGuidOffset, &*attributes_.guid, sizeof(GUID));
        }
        return block;
    }

    uint32_t kindAttribute(uint32_t attribute, int32_t *) override { return lookUp(attributes_.codes, attribute); }
    uint32_t numberAttribute(uint32_t attribute, int32_t *) override { return lookUp(attributes_.values, attribute); }

    void textAttribute(uint32_t attribute, tTextBuffer *buffer, int32_t *) override {
        const auto found = attributes_.texts.find(attribute);
        const std::string text = found == attributes_.texts.end() ? "????" : found->second;
        const uint32_t needed = uint32_t(text.size() + 1);
        if (needed > buffer->capacity && !grow(*buffer, needed)) {
            std::memcpy(buffer->data, text.data(), buffer->capacity);
            buffer->length = buffer->capacity;
            buffer->failed = 1;
            return;
        }
        std::memcpy(buffer->data, text.c_str(), needed);
        buffer->length = needed;
    }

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
    static uint32_t lookUp(const std::map<uint32_t, uint32_t> &map, uint32_t key) {
        const auto found = map.find(key);
        return found == map.end() ? 0 : found->second;
    }

    bool grow(tTextBuffer &buffer, uint32_t needed) {
        if (failGrowth_)
            return false;
        const uint32_t capacity = (needed + 31) / 32 * 32;
        char *data = static_cast<char *>(_memNewUsingCRT(capacity, 0, nullptr));
        if (data == nullptr)
            return false;
        _memDelete(buffer.data);
        buffer.data = data;
        buffer.capacity = capacity;
        return true;
    }

    DeviceAttributes attributes_;
    bool failGrowth_ = false;
};
