// The text buffer a caller hands to a node's text attribute (slot 17): five 32-bit words on the
// 32-bit target. The caller allocates `data` with _memNewUsingCRT; the runtime grows it in
// multiples of 32 bytes with the same allocator, and the caller frees it with _memDelete.
#pragma once

#include <cstdint>

namespace vorn {

struct TextBuffer {
    int32_t failed;    // set when the runtime could not grow the buffer
    char *data;
    uint32_t capacity; // bytes at `data`
    uint32_t length;   // bytes written, counting the terminating NUL (1 when empty)
    uint32_t hint;     // copied in by the caller; this runtime does not read it
};

inline constexpr uint32_t kTextBufferInitialCapacity = 32;

} // namespace vorn
