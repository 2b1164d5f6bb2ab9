/*
 * Turns a text into an identifier in one forward pass: the prefix is skipped, then digits
 * accumulate until the first non-digit.
 */
#include "devices/ItemNameRule.h"

namespace zu::devices {
namespace {

bool isScanSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The terminating NUL also yields -1, which is what ends the digit loop at the end of the text.
int hexDigitValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

const char *skipPrefix(const char *text) {
    while (isScanSpace(*text))
        ++text;
    if (*text == '+')
        ++text;
    // "0x" counts as a prefix only when a digit follows; otherwise the 0 is the number.
    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X') && hexDigitValue(text[2]) >= 0)
        text += 2;
    return text;
}

} // namespace

std::optional<uint32_t> parseItemName(const char *name) {
    if (name == nullptr)
        return std::nullopt;
    const char *text = skipPrefix(name);
    if (hexDigitValue(*text) < 0)
        return std::nullopt;
    uint64_t number = 0;
    for (int digit; (digit = hexDigitValue(*text)) >= 0; ++text) {
        number = number * 16 + uint64_t(digit);
        // Tested after each digit, so the 64-bit total cannot wrap however long the text:
        // "100000000" fails at its ninth digit, while "0000000001" gives 1.
        if (number > 0xFFFFFFFFu)
            return std::nullopt;
    }
    return uint32_t(number);
}

} // namespace zu::devices
