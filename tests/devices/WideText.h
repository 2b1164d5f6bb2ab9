// Wide texts of the system (16-bit units on both platforms) as std::u16string, for comparisons.
#pragma once

#include <string>

#include <winapi.h>

inline std::u16string wide(const WCHAR *text) {
    std::u16string out;
    for (; text != nullptr && *text != 0; ++text)
        out.push_back(char16_t(*text));
    return out;
}

inline std::basic_string<WCHAR> wcharText(const char16_t *text) {
    std::basic_string<WCHAR> out;
    for (; *text != 0; ++text)
        out.push_back(WCHAR(*text));
    return out;
}
