// Text attributes of a device node, read into the runtime's text buffer owned here. One object
// can read several attributes in turn; the buffer keeps its growth from one read to the next, and
// a text kept for many reads makes its buffer only once.
#pragma once

#include <cstdint>

#include "runtime/iDeviceNode.h"

namespace zu::devices {

class NodeText {
public:
    // An empty text. Throws std::bad_alloc when the first 32 bytes cannot be had.
    NodeText();
    // Reads `attribute` of `node`. Throws std::bad_alloc as read does, or when the first 32 bytes
    // cannot be had.
    NodeText(iDeviceNode &node, uint32_t attribute);
    // An empty text without a buffer yet: its first read makes one.
    struct NoBufferYet {};
    explicit NodeText(NoBufferYet) noexcept;
    NodeText(const NodeText &) = delete;
    NodeText &operator=(const NodeText &) = delete;
    ~NodeText();

    // Replaces the text with `attribute` of `node`. Throws std::bad_alloc when the library could
    // not grow the buffer to hold the whole text (its failure flag), or when a text without a
    // buffer cannot have its first 32 bytes.
    void read(iDeviceNode &node, uint32_t attribute);
    // Gives the buffer back and leaves the text empty; the next read makes a new one. Never
    // allocates.
    void release() noexcept;

    // What the buffer holds, NUL-terminated even after a failed growth.
    const char *c_str() const;
    bool isUnknown() const; // the library's "????"
    bool contains(const char *part) const;
    bool startsWith(const char *prefix) const;

private:
    void makeFirstBuffer();
    void terminateWithinCapacity();

    tTextBuffer buffer_;
};

} // namespace zu::devices
