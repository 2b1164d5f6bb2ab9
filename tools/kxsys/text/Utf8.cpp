/*
 * Converts between 16-bit text and UTF-8, one code point at a time. Both directions replace what
 * they cannot decode with U+FFFD and carry on, so bad input neither fails nor cuts the text short.
 */
#include "text/Utf8.h"

namespace kxsys {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

void appendUtf8(std::string &out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

bool isHighSurrogate(char32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool isLowSurrogate(char32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

void appendWide(WideString &out, char32_t c) {
    if (c < 0x10000) {
        out += static_cast<OLECHAR>(c);
    } else {
        // The 20 bits left after the subtraction are split over two units: U+1F600 leaves 0xF600,
        // giving D83D and DE00.
        c -= 0x10000;
        out += static_cast<OLECHAR>(0xD800 + (c >> 10));
        out += static_cast<OLECHAR>(0xDC00 + (c & 0x3FF));
    }
}

// Length of the sequence a lead byte starts, and the lead byte's payload; 0 for an invalid lead.
int sequenceLength(unsigned char lead, char32_t &payload) {
    if (lead < 0x80) { payload = lead; return 1; }
    // C0 and C1 could only start overlong forms, and leads from F5 up would exceed U+10FFFF, so
    // both are refused.
    if (lead >= 0xC2 && lead <= 0xDF) { payload = lead & 0x1F; return 2; }
    if (lead >= 0xE0 && lead <= 0xEF) { payload = lead & 0x0F; return 3; }
    if (lead >= 0xF0 && lead <= 0xF4) { payload = lead & 0x07; return 4; }
    return 0;
}

bool isValidScalar(char32_t c, int length) {
    // Indexed by length, which must be 1 to 4. A value below its entry was encoded in more bytes
    // than it needs, such as E0 80 80 for 0.
    static const char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    return c >= kSmallest[length] && c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF);
}

} // namespace

std::string toUtf8(const OLECHAR *text, size_t units) {
    std::string out;
    out.reserve(units);
    for (size_t i = 0; i < units; ++i) {
        char32_t u = static_cast<uint16_t>(text[i]);
        if (isHighSurrogate(u) && i + 1 < units && isLowSurrogate(static_cast<uint16_t>(text[i + 1]))) {
            char32_t low = static_cast<uint16_t>(text[++i]);
            appendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
        } else if (isHighSurrogate(u) || isLowSurrogate(u)) {
            appendUtf8(out, kReplacement);
        } else {
            appendUtf8(out, u);
        }
    }
    return out;
}

std::string toUtf8(const WideString &text) { return toUtf8(text.data(), text.size()); }

WideString toWide(std::string_view utf8) {
    WideString out;
    size_t i = 0;
    while (i < utf8.size()) {
        char32_t c = 0;
        int length = sequenceLength(static_cast<unsigned char>(utf8[i]), c);
        // Tested before the continuation bytes are fetched, so a sequence cut off at the end is
        // not read past the text.
        bool valid = length > 0 && i + length <= utf8.size();
        for (int k = 1; valid && k < length; ++k) {
            unsigned char next = static_cast<unsigned char>(utf8[i + k]);
            valid = (next & 0xC0) == 0x80;
            c = (c << 6) | (next & 0x3F);
        }
        if (valid && isValidScalar(c, length)) {
            appendWide(out, c);
            i += length;
        } else {
            appendWide(out, kReplacement);
            // Only one byte is skipped, so valid text right after a broken sequence survives: E2
            // 82 41 gives two U+FFFD and then "A".
            i += 1;
        }
    }
    return out;
}

} // namespace kxsys
