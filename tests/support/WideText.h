// Wide texts in tests, the same on both platforms: WCHAR is char16_t natively and wchar_t on
// Windows, so texts handed to the system are built here, and texts read from it are compared as
// char16_t units with u"" literals.
#pragma once

#include <initializer_list>
#include <string>

#include <winapi.h>

using WideText = std::basic_string<WCHAR>;

// A text to hand to the system, from an ASCII literal, from code units one by one, or from a u""
// literal.
inline WideText wide(const char *ascii) {
    WideText text;
    for (; *ascii != '\0'; ++ascii)
        text.push_back(WCHAR(static_cast<unsigned char>(*ascii)));
    return text;
}

inline WideText wide(std::initializer_list<unsigned> units) {
    WideText text;
    for (unsigned unit : units)
        text.push_back(WCHAR(unit));
    return text;
}

inline WideText wcharText(const char16_t *text) {
    WideText out;
    for (; *text != 0; ++text)
        out.push_back(WCHAR(*text));
    return out;
}

// A text the system handed out (null counts as empty), as char16_t units.
inline std::u16string wide(const WCHAR *text) {
    std::u16string out;
    for (; text != nullptr && *text != 0; ++text)
        out.push_back(char16_t(*text));
    return out;
}

// A text the system handed out (null counts as empty), each unit cut to a byte: for ASCII texts.
inline std::string narrow(const WCHAR *text) {
    std::string out;
    for (; text != nullptr && *text != 0; ++text)
        out += char(*text);
    return out;
}
