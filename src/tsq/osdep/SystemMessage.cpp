#include "tsq/osdep/SystemMessage.h"

#include <cstring>

#include <winapi.h>

namespace zu::tsq::osdep {

namespace {

constexpr DWORD kFlags = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_FROM_SYSTEM;

} // namespace

// System messages end in ".\r\n"; the caller wants the bare sentence. Only a full stop is dropped
// with the line break: a message that ends otherwise keeps its last character.
size_t firstSentenceLength(const char *text, size_t length) {
    const char *lineEnd = static_cast<const char *>(std::memchr(text, '\r', length));
    if (lineEnd == nullptr)
        return length;
    size_t kept = size_t(lineEnd - text);
    if (kept > 0 && text[kept - 1] == '.')
        --kept;
    return kept;
}

SystemMessage::SystemMessage(uint32_t osError) {
    char *buffer = nullptr;
    const DWORD length =
        FormatMessageA(kFlags, nullptr, osError, 0, reinterpret_cast<LPSTR>(&buffer), 0, nullptr);
    if (length == 0) {
        if (buffer != nullptr)
            LocalFree(buffer);
        return;
    }
    text_ = buffer;
    firstLineLength_ = firstSentenceLength(buffer, length);
}

SystemMessage::~SystemMessage() {
    if (text_ != nullptr)
        LocalFree(text_);
}

} // namespace zu::tsq::osdep
