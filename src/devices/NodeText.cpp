#include "devices/NodeText.h"

#include <cstring>
#include <new>

#include "runtime/RuntimeMemory.h"

namespace zu::devices {

NodeText::NodeText() : buffer_{} { makeFirstBuffer(); }

NodeText::NodeText(iDeviceNode &node, uint32_t attribute) : NodeText() { read(node, attribute); }

NodeText::NodeText(NoBufferYet) noexcept : buffer_{} {}

void NodeText::makeFirstBuffer() {
    buffer_.data = static_cast<char *>(_memNewUsingCRT(kTextBufferInitialCapacity, 0, nullptr));
    if (buffer_.data == nullptr)
        throw std::bad_alloc();
    buffer_.data[0] = '\0';
    buffer_.capacity = kTextBufferInitialCapacity;
    buffer_.length = 1;
}

void NodeText::release() noexcept {
    _memDelete(buffer_.data);
    buffer_ = tTextBuffer{};
}

// The buffer goes to the library as if new, apart from its capacity: empty and not failed.
void NodeText::read(iDeviceNode &node, uint32_t attribute) {
    if (buffer_.data == nullptr)
        makeFirstBuffer();
    buffer_.failed = 0;
    buffer_.hint = 0;
    if (buffer_.data != nullptr && buffer_.capacity != 0) {
        buffer_.data[0] = '\0';
        buffer_.length = 1;
    } else {
        buffer_.length = 0;
    }
    node.textAttribute(attribute, &buffer_, nullptr);
    terminateWithinCapacity();
    if (buffer_.failed != 0)
        throw std::bad_alloc(); // the text is cut short: nothing may be decided or reported on it
}

NodeText::~NodeText() { _memDelete(buffer_.data); }

// A buffer whose growth failed may hold a truncated text without its NUL; it yields what it holds.
// A whole text ends where the library's length says; only a text that does not is searched.
void NodeText::terminateWithinCapacity() {
    if (buffer_.data == nullptr || buffer_.capacity == 0)
        return;
    if (buffer_.length != 0 && buffer_.length <= buffer_.capacity && buffer_.data[buffer_.length - 1] == '\0')
        return;
    if (std::memchr(buffer_.data, '\0', buffer_.capacity) == nullptr)
        buffer_.data[buffer_.capacity - 1] = '\0';
}

const char *NodeText::c_str() const {
    return buffer_.data != nullptr && buffer_.capacity != 0 ? buffer_.data : "";
}

bool NodeText::isUnknown() const { return std::strcmp(c_str(), "????") == 0; }

bool NodeText::contains(const char *part) const { return std::strstr(c_str(), part) != nullptr; }

bool NodeText::startsWith(const char *prefix) const {
    return std::strncmp(c_str(), prefix, std::strlen(prefix)) == 0;
}

} // namespace zu::devices
