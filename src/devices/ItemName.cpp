#include "devices/ItemName.h"

namespace zu::devices {
namespace {

bool isScanSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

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

// "%.8x" written out by hand: every listing and every change record makes one, and the
// formatted-output machinery costs more than the rest of the name.
template <class Unit> void writeDigits(uint32_t identifier, Unit (&digits)[kItemNameLength + 1]) {
    static const char kDigits[] = "0123456789abcdef";
    for (size_t i = 0; i < kItemNameLength; ++i)
        digits[i] = Unit(kDigits[(identifier >> (4 * (kItemNameLength - 1 - i))) & 0xFu]);
    digits[kItemNameLength] = 0;
}

} // namespace

// Hexadecimal digits are the same 16-bit units in every system code page: written as such, they
// need no conversion.
zu::tsq::WideString makeItemName(uint32_t identifier) {
    WCHAR digits[kItemNameLength + 1];
    writeDigits(identifier, digits);
    return zu::tsq::WideString(digits, kItemNameLength);
}

// A string of eight units owns a block of at least nine, which the string itself never made
// const: its units may be written through c_str().
void rewriteItemName(zu::tsq::WideString &name, uint32_t identifier) {
    if (name.size() != kItemNameLength) {
        name = makeItemName(identifier);
        return;
    }
    WCHAR digits[kItemNameLength + 1];
    writeDigits(identifier, digits);
    WCHAR *units = const_cast<WCHAR *>(name.c_str());
    for (size_t i = 0; i < kItemNameLength; ++i)
        units[i] = digits[i];
}

ItemNameUnits itemNameUnits(uint32_t identifier) {
    ItemNameUnits name;
    writeDigits(identifier, name.units);
    return name;
}

std::optional<uint32_t> parseItemName(const char *name) {
    if (name == nullptr)
        return std::nullopt;
    const char *text = skipPrefix(name);
    if (hexDigitValue(*text) < 0)
        return std::nullopt;
    uint64_t number = 0;
    for (int digit; (digit = hexDigitValue(*text)) >= 0; ++text) {
        number = number * 16 + uint64_t(digit);
        if (number > 0xFFFFFFFFu)
            return std::nullopt;
    }
    return uint32_t(number);
}

} // namespace zu::devices
