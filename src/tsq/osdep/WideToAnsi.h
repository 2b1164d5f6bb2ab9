// 16-bit text to 8-bit text through a named encoding; system failures throw WinError.
#pragma once

#include <cstdint>

#include <winapi.h>

namespace zu::tsq::osdep {

uint32_t WideToAnsiMeasure(const WCHAR *first, const WCHAR *last, const char *encodingName);
uint32_t WideToAnsi(const WCHAR *first, const WCHAR *last, const char *encodingName, char *destFirst,
                    char *&destLast);

} // namespace zu::tsq::osdep
