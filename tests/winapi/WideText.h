#pragma once
#include <winapi.h>

#include <initializer_list>
#include <string>

// Wide text as code units, the same on both platforms (WCHAR is char16_t or wchar_t).
using WideText = std::basic_string<WCHAR>;

inline WideText wide(std::initializer_list<unsigned> units) {
    WideText text;
    for (unsigned unit : units)
        text.push_back(static_cast<WCHAR>(unit));
    return text;
}

inline WideText wide(const char *ascii) {
    WideText text;
    while (*ascii != '\0')
        text.push_back(static_cast<WCHAR>(static_cast<unsigned char>(*ascii++)));
    return text;
}
