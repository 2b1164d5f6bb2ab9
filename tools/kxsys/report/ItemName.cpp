/*
 * Converts between a 32-bit identifier and its eight-digit name. canonicalItemName chains the two
 * directions, so different spellings of one device end up as the same text.
 */
#include "report/ItemName.h"

#include <cstdio>

namespace kxsys {
namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

} // namespace

std::string itemName(uint32_t identifier) {
    char digits[9];
    std::snprintf(digits, sizeof digits, "%08x", static_cast<unsigned>(identifier));
    return digits;
}

std::optional<uint32_t> itemIdentifier(std::string_view name) {
    size_t at = 0;
    while (at < name.size() && isSpace(name[at]))
        ++at;
    if (at < name.size() && name[at] == '+')
        ++at;
    // "0x" is a prefix only when a digit follows it; "0x" alone is the number 0.
    if (name.size() - at > 2 && name[at] == '0' && (name[at + 1] == 'x' || name[at + 1] == 'X') &&
        hexDigit(name[at + 2]) >= 0)
        at += 2;
    // Without this check an empty name, or one such as "xyz", would come out as device 0.
    if (at == name.size() || hexDigit(name[at]) < 0)
        return std::nullopt;
    uint64_t number = 0;
    for (; at < name.size() && hexDigit(name[at]) >= 0; ++at) {
        number = number * 16 + uint64_t(hexDigit(name[at]));
        // Tested after each digit, so number is at most 0xFFFFFFFF before the next step and the
        // product stays under 2^36. The limit is on the value, not the digit count: "000000001a2b"
        // still gives 0x1a2b.
        if (number > 0xFFFFFFFFu)
            return std::nullopt;
    }
    return uint32_t(number);
}

std::optional<std::string> canonicalItemName(std::string_view name) {
    if (const std::optional<uint32_t> identifier = itemIdentifier(name))
        return itemName(*identifier);
    return std::nullopt;
}

} // namespace kxsys
