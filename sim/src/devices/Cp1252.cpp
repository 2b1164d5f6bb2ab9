/*
 * Converts UTF-8 to single-byte text by decoding one sequence at a time and mapping each code
 * point to a byte. Malformed input takes the same route as an unmappable character, so conversion
 * does not fail.
 */
#include "devices/Cp1252.h"

#include <cstdint>

namespace vornsim {
namespace {

constexpr char kReplacement = '?';

// Code points of bytes 0x80..0x9F; 0 where the code page leaves the byte undefined.
constexpr char32_t kHighControls[32] = {
    0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0, 0x017D, 0, 0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178};

char toCp1252(char32_t cp) {
    // Without this test NUL would pass as ASCII and put a zero byte into the text.
    if (cp == 0)
        return kReplacement;
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF))
        return char(uint8_t(cp));
    // The slot index gives the byte: U+20AC sits in slot 0 and becomes 0x80.
    for (unsigned i = 0; i < 32; ++i)
        if (kHighControls[i] == cp)
            return char(uint8_t(0x80 + i));
    return kReplacement;
}

// Decodes one sequence at `pos`, advancing it; returns U+FFFD (not in the code page) when malformed.
char32_t decodeOne(const std::string &s, size_t &pos) {
    const uint8_t lead = uint8_t(s[pos++]);
    if (lead < 0x80)
        return lead;
    unsigned extra;
    char32_t cp;
    char32_t minimum;
    if ((lead & 0xE0) == 0xC0) { extra = 1; cp = lead & 0x1F; minimum = 0x80; }
    else if ((lead & 0xF0) == 0xE0) { extra = 2; cp = lead & 0x0F; minimum = 0x800; }
    else if ((lead & 0xF8) == 0xF0) { extra = 3; cp = lead & 0x07; minimum = 0x10000; }
    else return 0xFFFD;
    for (unsigned i = 0; i < extra; ++i) {
        // The offending byte is not consumed, so it is decoded next as a lead byte: E2 41 gives
        // "?A".
        if (pos >= s.size() || (uint8_t(s[pos]) & 0xC0) != 0x80)
            return 0xFFFD;
        cp = (cp << 6) | (uint8_t(s[pos++]) & 0x3F);
    }
    // Rejects overlong forms, such as C0 80 for NUL, and surrogates.
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0xFFFD;
    return cp;
}

} // namespace

std::string utf8ToCp1252(const std::string &utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (size_t pos = 0; pos < utf8.size();)
        out.push_back(toCp1252(decodeOne(utf8, pos)));
    return out;
}

} // namespace vornsim
