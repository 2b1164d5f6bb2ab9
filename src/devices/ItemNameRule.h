// The item-name rule: a device's 32-bit identifier written as exactly eight lower-case
// hexadecimal digits, and a name read back the way a "%x" conversion scans it. The module's wide
// names (devices/ItemName.h) and kxsys's texts are both made by it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace zu::devices {

inline constexpr size_t kItemNameLength = 8;

// "%.8x" written out by hand, into units of any width (char, WCHAR): every listing and every
// change record makes one, and the formatted-output machinery costs more than the rest of the name.
template <class Unit> void writeItemNameDigits(uint32_t identifier, Unit (&digits)[kItemNameLength + 1]) {
    static const char kDigits[] = "0123456789abcdef";
    for (size_t i = 0; i < kItemNameLength; ++i)
        digits[i] = Unit(kDigits[(identifier >> (4 * (kItemNameLength - 1 - i))) & 0xFu]);
    digits[kItemNameLength] = 0;
}

// Reads a name the way a "%x" conversion scans it: leading white space, an optional "+", an
// optional 0x or 0X, digits of either case, anything after the digits ignored. No digit, a minus
// sign or a number beyond 32 bits names no device (rather than wrapping onto another identifier).
std::optional<uint32_t> parseItemName(const char *name);

} // namespace zu::devices
