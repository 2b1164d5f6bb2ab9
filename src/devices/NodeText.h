// One text attribute of a device node, read into the runtime's text buffer and owned here.
#pragma once

#include <cstdint>

#include "runtime/iDeviceNode.h"

namespace zu::devices {

class NodeText {
public:
    // Reads `attribute` of `node`. Throws std::bad_alloc when the first 32 bytes cannot be had.
    NodeText(iDeviceNode &node, uint32_t attribute);
    NodeText(const NodeText &) = delete;
    NodeText &operator=(const NodeText &) = delete;
    ~NodeText();

    // What the buffer holds, NUL-terminated even when the library's growth of it failed.
    const char *c_str() const;
    bool isUnknown() const; // the library's "????"
    bool contains(const char *part) const;
    bool startsWith(const char *prefix) const;

private:
    void terminateWithinCapacity();

    tTextBuffer buffer_;
};

} // namespace zu::devices
