#include "floor/LeanText.h"

#include <cstdlib>
#include <cstring>

#include "runtime/RuntimeMemory.h"

namespace bench {

LeanText::LeanText() {
    buffer_.data = static_cast<char *>(_memNewUsingCRT(kTextBufferInitialCapacity, 0, nullptr));
    if (buffer_.data == nullptr)
        std::abort(); // a benchmark has no memory to spare for a fallback
    buffer_.capacity = kTextBufferInitialCapacity;
    buffer_.data[0] = '\0';
}

LeanText::~LeanText() { _memDelete(buffer_.data); }

// A buffer whose growth failed may hold a cut text without its NUL, and yields what it holds:
// any reader must end it within the buffer before treating it as a string.
const char *LeanText::read(iDeviceNode &node, uint32_t attribute) {
    buffer_.length = 0;
    node.textAttribute(attribute, &buffer_, nullptr);
    if (buffer_.length == 0 || buffer_.length > buffer_.capacity || buffer_.data[buffer_.length - 1] != '\0')
        if (std::memchr(buffer_.data, '\0', buffer_.capacity) == nullptr)
            buffer_.data[buffer_.capacity - 1] = '\0';
    return buffer_.data;
}

bool LeanText::isUnknown() const { return std::strcmp(buffer_.data, "????") == 0; }

const WCHAR *LeanText::widenedByUnit() { return wide_.widenByUnit(buffer_.data); }

const WCHAR *LeanText::keptWidenedByUnit() { return kept_.widenByUnit(buffer_.data); }

const WCHAR *LeanText::widenedByCodePage() { return wide_.widenByCodePage(buffer_.data); }

const WCHAR *LeanText::WideBuffer::widenByUnit(const char *text) {
    const size_t length = std::strlen(text);
    WCHAR *units = held_;
    // The null needs a unit too: 63 characters fit in the 64 held units, while 64 go to the
    // string, whose own terminator takes the loop's last write.
    if (length >= kHeld) {
        longer_.resize(length);
        units = &longer_[0];
    }
    for (size_t i = 0; i <= length; ++i)
        units[i] = WCHAR(uint8_t(text[i]));
    return units;
}

// Bytes below 0x80 widen to themselves in every code page the platform has.
const WCHAR *LeanText::WideBuffer::widenByCodePage(const char *text) {
    bool plain = true;
    for (const char *unit = text; *unit != '\0'; ++unit)
        plain = plain && uint8_t(*unit) < 0x80;
    if (plain)
        return widenByUnit(text);
    const int units = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    // The count includes the null because the length passed is -1. A count of 0, meaning failure,
    // still leaves one zero unit and so an empty text.
    longer_.assign(size_t(units > 0 ? units : 1), WCHAR(0));
    MultiByteToWideChar(CP_ACP, 0, text, -1, &longer_[0], units);
    return longer_.c_str();
}

} // namespace bench
