// 8-bit text to 16-bit text through a named encoding; system failures throw WinError.
#pragma once

#include <cstdint>

#include <winapi.h>

namespace zu::tsq::osdep {

// Units the conversion of [first, last) needs; 0 for an empty range.
uint32_t AnsiToWideMeasure(const char *first, const char *last, const char *encodingName);
// Converts into [destFirst, destLast); destLast becomes destFirst + units written, which are returned.
uint32_t AnsiToWide(const char *first, const char *last, const char *encodingName, WCHAR *destFirst,
                    WCHAR *&destLast);

} // namespace zu::tsq::osdep
