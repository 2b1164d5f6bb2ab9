// Wide paths and names of the stand-in: Windows hands them over as UTF-16, the POSIX system takes
// bytes, and here those bytes are UTF-8. Both directions are strict: a text that has no exact
// counterpart (a lone surrogate, bytes that are not UTF-8) converts to nothing, so that no call
// ever reaches a file or variable other than the one named.
#pragma once

#include <string>

namespace winapi::unicode {

// False, with `out` unspecified, for a text that is not well-formed UTF-16. Throws std::bad_alloc.
bool toUtf8(const char16_t *text, std::string &out);
// False, with `out` unspecified, for bytes that are not well-formed UTF-8. Throws std::bad_alloc.
bool toUtf16(const std::string &text, std::u16string &out);

} // namespace winapi::unicode
