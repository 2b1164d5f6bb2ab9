// Wide test texts from ASCII literals: WCHAR is char16_t natively and wchar_t on Windows.
#pragma once

#include <string>

#include <winapi.h>

namespace tsqtest {

using WideText = std::basic_string<WCHAR>;

inline WideText wide(const char *ascii) {
    WideText text;
    for (; *ascii != 0; ++ascii)
        text.push_back(WCHAR(static_cast<unsigned char>(*ascii)));
    return text;
}

} // namespace tsqtest
