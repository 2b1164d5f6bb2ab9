// A node of the device tree as the runtime lays it out: the module calls slots 6, 9, 10 and 17
// by number, so every slot before and between them is held by a reserved entry and there is no
// virtual destructor among them.
//
// Slot 6 has no status: its second word is always 0. A runtime whose other calls answer every
// refusal with a negative status answers a status word there the same way, "no such block", for
// a caller that passes one expects to read it; the simulated runtime does so for every call that
// brings one, so that a module which passes a status word fails on it.
#pragma once

#include "vorn/TextBuffer.h"

#include <cstdint>

namespace vorn {

// Four-character codes, most significant byte first: fourCC(" pci") == 0x20706369.
constexpr uint32_t fourCC(const char (&text)[5]) {
    return (uint32_t(uint8_t(text[0])) << 24) | (uint32_t(uint8_t(text[1])) << 16) |
           (uint32_t(uint8_t(text[2])) << 8) | uint32_t(uint8_t(text[3]));
}

inline constexpr uint32_t kGuidBlockCode = 0x4944; // the data block whose bytes 8..23 are a GUID
inline constexpr uint32_t kGuidBlockOffset = 8;
inline constexpr int32_t kNoSuchBlock = -2; // the refusal of a data block asked for with a status word

class DeviceNode {
public:
    virtual void reservedSlot0() {}
    virtual void reservedSlot1() {}
    virtual void reservedSlot2() {}
    virtual void reservedSlot3() {}
    virtual void reservedSlot4() {}
    virtual void reservedSlot5() {}
    // Slot 6: a block from _memNewUsingCRT that the caller frees with _memDelete, or null when
    // the node has none or it could not be allocated. `mustBeNull` is the word the contract fixes
    // at 0; a status word there is answered with kNoSuchBlock and no block.
    virtual void *dataBlock(uint32_t code, int32_t *mustBeNull) = 0;
    virtual void reservedSlot7() {}
    virtual void reservedSlot8() {}
    // Slot 9: a four-character code attribute; 0 when the node has none.
    virtual uint32_t kindAttribute(uint32_t attribute, int32_t *status) = 0;
    // Slot 10: a 32-bit value attribute; 0 when the node has none.
    virtual uint32_t numberAttribute(uint32_t attribute, int32_t *status) = 0;
    virtual void reservedSlot11() {}
    virtual void reservedSlot12() {}
    virtual void reservedSlot13() {}
    virtual void reservedSlot14() {}
    virtual void reservedSlot15() {}
    virtual void reservedSlot16() {}
    // Slot 17: the attribute's NUL-terminated 8-bit text ("????" when unknown) into `buffer`.
    virtual void textAttribute(uint32_t attribute, TextBuffer *buffer, int32_t *status) = 0;

protected:
    ~DeviceNode() = default;
};

} // namespace vorn
