// Conversion between the module's 16-bit texts (BSTR, OLECHAR) and the UTF-8 that kxsys prints.
#pragma once

#include <winapi.h>

#include <string>
#include <string_view>

namespace kxsys {

using WideString = std::basic_string<OLECHAR>;

// Unpaired surrogates become U+FFFD, so the result is always valid UTF-8.
std::string toUtf8(const OLECHAR *text, size_t units);
std::string toUtf8(const WideString &text);

// Invalid UTF-8 bytes become U+FFFD.
WideString toWide(std::string_view utf8);

} // namespace kxsys
