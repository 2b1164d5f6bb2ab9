// A node of the runtime's device tree: one device, read by attribute number.
#pragma once

#include <cstdint>

// Four-character codes, most significant byte first: fourCC(" pci") == 0x20706369.
constexpr uint32_t fourCC(const char (&text)[5]) {
    return (uint32_t(uint8_t(text[0])) << 24) | (uint32_t(uint8_t(text[1])) << 16) |
           (uint32_t(uint8_t(text[2])) << 8) | uint32_t(uint8_t(text[3]));
}

// Text buffer the caller provides and the library fills (and grows, in multiples of 32 bytes,
// with the runtime allocator). `length` counts the terminating NUL.
struct tTextBuffer {
    int32_t failed;
    char *data;
    uint32_t capacity;
    uint32_t length;
    uint32_t hint; // copied in by the caller for the library; the module passes 0
};

inline constexpr uint32_t kTextBufferInitialCapacity = 32;
inline constexpr uint32_t kNodeGuidBlock = 0x4944; // block whose bytes 8..23 are the node's GUID
inline constexpr uint32_t kNodeGuidOffset = 8;

class iDeviceNode {
public:
    // Placeholders keep the slot numbers of the library's table; the system never calls them.
    virtual void reservedSlot0() = 0;
    virtual void reservedSlot1() = 0;
    virtual void reservedSlot2() = 0;
    virtual void reservedSlot3() = 0;
    virtual void reservedSlot4() = 0;
    virtual void reservedSlot5() = 0;
    // Slot 6: a block from the runtime allocator (the caller frees it with _memDelete), or null
    // when the node has none. The call has no status: `noStatus` is always null.
    virtual void *dataBlock(uint32_t code, int32_t *noStatus) = 0;
    virtual void reservedSlot7() = 0;
    virtual void reservedSlot8() = 0;
    // Slot 9: a four-character code attribute; 0 when the node has none.
    virtual uint32_t kindAttribute(uint32_t attribute, int32_t *status) = 0;
    // Slot 10: a 32-bit value attribute; 0 when the node has none.
    virtual uint32_t numberAttribute(uint32_t attribute, int32_t *status) = 0;
    virtual void reservedSlot11() = 0;
    virtual void reservedSlot12() = 0;
    virtual void reservedSlot13() = 0;
    virtual void reservedSlot14() = 0;
    virtual void reservedSlot15() = 0;
    virtual void reservedSlot16() = 0;
    // Slot 17: the attribute's NUL-terminated 8-bit text ("????" when unknown) into `buffer`.
    virtual void textAttribute(uint32_t attribute, tTextBuffer *buffer, int32_t *status) = 0;

protected:
    ~iDeviceNode() = default;
};
