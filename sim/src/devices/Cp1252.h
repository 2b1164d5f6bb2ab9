// UTF-8 to the 8-bit ANSI code page (Windows-1252) in which the runtime hands out texts.
#pragma once

#include <string>

namespace vornsim {

// Characters outside Windows-1252, malformed sequences and NUL become '?'.
std::string utf8ToCp1252(const std::string &utf8);

} // namespace vornsim
