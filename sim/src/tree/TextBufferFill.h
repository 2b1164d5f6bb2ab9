// Writing a text into a caller's vorn::TextBuffer, growing it with the runtime allocator.
#pragma once

#include "vorn/DeviceNode.h"

#include <string>

namespace vornsim {

// Writes `text` with its NUL. When it does not fit, the buffer grows to the next multiple of 32
// bytes that does; if that allocation fails, `failed` is set and the longest prefix that fits is
// kept. Returns false when the text could not be written whole.
bool fillTextBuffer(vorn::TextBuffer &buffer, const std::string &text);

} // namespace vornsim
