/*
 * Turns a system message id into text for the caller. The flags are checked first, then the text
 * is looked up and given its ending, and the result goes either into the caller's buffer or into a
 * newly allocated block. Both ways return the length without the NUL, and every failure returns 0.
 */
#include "errors/LastError.h"
#include "messages/SystemMessageTable.h"

#include <cstdlib>
#include <cstring>
#include <string>

using winapi::fail;

namespace {

constexpr DWORD kSupportedFlags = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS |
                                  FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ARGUMENT_ARRAY;

bool hasInserts(const char *text) { return std::strchr(text, '%') != nullptr; }

// Here the buffer argument is really the address of a pointer, which receives the new block; it is
// written only once the allocation has succeeded.
DWORD deliverAllocated(const std::string &message, LPSTR buffer, DWORD minimumSize) {
    // A 10-character message takes 11 bytes with a minimum of 0, and 64 bytes with a minimum of
    // 64.
    const size_t bytes = message.size() + 1 > minimumSize ? message.size() + 1 : minimumSize;
    auto *copy = static_cast<char *>(std::malloc(bytes)); // released by LocalFree
    if (copy == nullptr)
        return fail(ERROR_NOT_ENOUGH_MEMORY, DWORD{0});
    std::memcpy(copy, message.c_str(), message.size() + 1);
    *reinterpret_cast<LPSTR *>(buffer) = copy;
    return static_cast<DWORD>(message.size());
}

DWORD deliverInto(const std::string &message, LPSTR buffer, DWORD size) {
    // The NUL must fit too: 10 characters need a size of at least 11. A shorter buffer is left
    // untouched, not filled with a cut text.
    if (message.size() + 1 > size)
        return fail(ERROR_INSUFFICIENT_BUFFER, DWORD{0});
    std::memcpy(buffer, message.c_str(), message.size() + 1);
    return static_cast<DWORD>(message.size());
}

} // namespace

extern "C" {

// System texts only: the stand-in has no message tables of modules and formats no inserts.
DWORD FormatMessageA(DWORD flags, LPCVOID, DWORD messageId, DWORD, LPSTR buffer, DWORD size, va_list *) {
    if ((flags & FORMAT_MESSAGE_FROM_SYSTEM) == 0 || (flags & ~(kSupportedFlags | FORMAT_MESSAGE_MAX_WIDTH_MASK)) != 0 ||
        buffer == nullptr)
        return fail(ERROR_INVALID_PARAMETER, DWORD{0});
    const char *text = winapi::systemMessageText(messageId);
    if (text == nullptr)
        return fail(ERROR_MR_MID_NOT_FOUND, DWORD{0});
    if ((flags & FORMAT_MESSAGE_IGNORE_INSERTS) == 0 && hasInserts(text))
        return fail(ERROR_INVALID_PARAMETER, DWORD{0});
    // Building the string can throw, and no exception may cross the C interface.
    try {
        // With a maximum width the line break becomes a space; the system texts are single lines.
        const std::string message = std::string(text) + ((flags & FORMAT_MESSAGE_MAX_WIDTH_MASK) != 0 ? " " : "\r\n");
        return (flags & FORMAT_MESSAGE_ALLOCATE_BUFFER) != 0 ? deliverAllocated(message, buffer, size)
                                                             : deliverInto(message, buffer, size);
    } catch (const std::bad_alloc &) {
        return fail(ERROR_NOT_ENOUGH_MEMORY, DWORD{0});
    }
}

} // extern "C"
