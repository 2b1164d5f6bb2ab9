#pragma once

#include <cstdint>

namespace zu::tsq::osdep {

// "" -> 0 (the system's ANSI code page), "US-ASCII" -> 20127, "cp932" -> 932; exact,
// case-sensitive; anything else throws InvalidLocale (tsq\osdep\_GetCodePageID, 58).
uint32_t GetCodePageID(const char *encodingName);

} // namespace zu::tsq::osdep
