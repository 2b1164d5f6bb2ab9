// Writing a text into a caller's vorn::TextBuffer, growing it with the runtime allocator.
#pragma once

#include "vorn/DeviceNode.h"

#include <string_view>

namespace vornsim {

// Writes `text` with its NUL. When it does not fit, the buffer grows to the next multiple of 32
// bytes that does; if that allocation fails, `failed` is set and the longest prefix that fits is
// kept. Returns false when the text could not be written whole.
bool fillTextBuffer(vorn::TextBuffer &buffer, std::string_view text);

} // namespace vornsim
