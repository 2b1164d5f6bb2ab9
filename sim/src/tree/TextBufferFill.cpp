/*
 * Fits a text and its NUL into a caller's buffer: a block that is too small is replaced first, and
 * when that fails the text is cut to the old block.
 */
#include "tree/TextBufferFill.h"

#include "memory/Allocator.h"

#include <algorithm>
#include <cstring>

namespace vornsim {
namespace {

constexpr uint32_t kGrowthStep = 32;

bool grow(vorn::TextBuffer &buffer, size_t needed) {
    // Rounds up: needed 33 gives (33 + 31) / 32 * 32 = 64.
    const size_t capacity = (needed + kGrowthStep - 1) / kGrowthStep * kGrowthStep;
    if (capacity > 0xFFFFFFFFu)
        return false;
    char *data = static_cast<char *>(allocateBlock(capacity));
    if (data == nullptr)
        return false;
    // The old block goes only once the new one exists, so a failed growth still leaves room for
    // the prefix.
    releaseBlock(buffer.data);
    buffer.data = data;
    buffer.capacity = uint32_t(capacity);
    return true;
}

void writePrefix(vorn::TextBuffer &buffer, std::string_view text) {
    if (buffer.data == nullptr || buffer.capacity == 0) {
        buffer.length = 0;
        return;
    }
    // One byte is kept for the NUL, which length also counts.
    const size_t kept = std::min<size_t>(text.size(), buffer.capacity - 1);
    std::memcpy(buffer.data, text.data(), kept);
    buffer.data[kept] = '\0';
    buffer.length = uint32_t(kept + 1);
}

} // namespace

bool fillTextBuffer(vorn::TextBuffer &buffer, std::string_view text) {
    const size_t needed = text.size() + 1;
    const bool fits = buffer.data != nullptr && needed <= buffer.capacity;
    if (!fits && !grow(buffer, needed)) {
        buffer.failed = 1;
        writePrefix(buffer, text);
        return false;
    }
    writePrefix(buffer, text);
    return true;
}

} // namespace vornsim
