/*
 * Converts between zero-terminated UTF-16 and UTF-8 by way of single code points. Each direction
 * decodes and checks one point, then passes it to an append helper that does no checking of its
 * own. The output is cleared first and grows as the input is read, so a failure midway leaves the
 * part already converted in it.
 */
#include "unicode/Utf8.h"

#include <cstdint>

namespace winapi::unicode {
namespace {

bool isHighSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isLowSurrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// The caller must already have ruled out surrogates and points above 0x10FFFF. For example, 0x20AC
// takes the three-byte branch and gives E2 82 AC.
void appendUtf8(char32_t point, std::string &out) {
    if (point < 0x80) {
        out.push_back(char(point));
    } else if (point < 0x800) {
        out.push_back(char(0xC0 | (point >> 6)));
        out.push_back(char(0x80 | (point & 0x3F)));
    } else if (point < 0x10000) {
        out.push_back(char(0xE0 | (point >> 12)));
        out.push_back(char(0x80 | ((point >> 6) & 0x3F)));
        out.push_back(char(0x80 | (point & 0x3F)));
    } else {
        out.push_back(char(0xF0 | (point >> 18)));
        out.push_back(char(0x80 | ((point >> 12) & 0x3F)));
        out.push_back(char(0x80 | ((point >> 6) & 0x3F)));
        out.push_back(char(0x80 | (point & 0x3F)));
    }
}

void appendUtf16(char32_t point, std::u16string &out) {
    if (point < 0x10000) {
        out.push_back(char16_t(point));
        return;
    }
    // What remains fits in 20 bits, ten for each half: 0x1F600 becomes 0xF600, which gives D83D
    // DE00.
    point -= 0x10000;
    out.push_back(char16_t(0xD800 + (point >> 10)));
    out.push_back(char16_t(0xDC00 + (point & 0x3FF)));
}

// The sequence's length from its first byte, and the smallest point it may encode (a longer form
// than needed is not UTF-8); 0 for a byte that cannot start one.
struct Lead {
    unsigned length;
    char32_t bits;
    char32_t smallest;
};

Lead leadOf(uint8_t byte) {
    if (byte < 0x80)
        return {1, byte, 0};
    if ((byte & 0xE0) == 0xC0)
        return {2, char32_t(byte & 0x1F), 0x80};
    if ((byte & 0xF0) == 0xE0)
        return {3, char32_t(byte & 0x0F), 0x800};
    if ((byte & 0xF8) == 0xF0)
        return {4, char32_t(byte & 0x07), 0x10000};
    return {0, 0, 0};
}

} // namespace

bool toUtf8(const char16_t *text, std::string &out) {
    out.clear();
    for (; *text != 0; ++text) {
        char32_t point = *text;
        if (isHighSurrogate(point)) {
            // At the end of the text, text[1] is the terminating zero, which fails this test, so
            // nothing beyond it is read.
            if (!isLowSurrogate(text[1]))
                return false;
            point = 0x10000 + ((point - 0xD800) << 10) + (char32_t(text[1]) - 0xDC00);
            ++text;
        } else if (isLowSurrogate(point)) {
            return false;
        }
        appendUtf8(point, out);
    }
    return true;
}

bool toUtf16(const std::string &text, std::u16string &out) {
    out.clear();
    for (size_t at = 0; at < text.size();) {
        const Lead lead = leadOf(uint8_t(text[at]));
        // Since `at` is below the size, the subtraction cannot wrap, and a sequence cut short by
        // the end is refused before its bytes are read.
        if (lead.length == 0 || text.size() - at < lead.length)
            return false;
        char32_t point = lead.bits;
        for (unsigned i = 1; i < lead.length; ++i) {
            const uint8_t next = uint8_t(text[at + i]);
            if ((next & 0xC0) != 0x80)
                return false;
            point = (point << 6) | (next & 0x3F);
        }
        // C0 80 decodes to 0, below its smallest 0x80, and ED A0 80 to the surrogate 0xD800; both
        // are refused.
        if (point < lead.smallest || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF))
            return false;
        appendUtf16(point, out);
        at += lead.length;
    }
    return true;
}

} // namespace winapi::unicode
