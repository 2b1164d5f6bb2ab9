// Item names: a device's 32-bit identifier as exactly eight lower-case hexadecimal digits.
#pragma once

#include <cstdint>
#include <optional>

#include "tsq/StringBase.h"

namespace zu::devices {

inline constexpr size_t kItemNameLength = 8;

// "%.8x" of the identifier, as the system code page widens it.
zu::tsq::WideString makeItemName(uint32_t identifier);

// Makes `name` the item name of `identifier`. A name that is an item name already (eight units)
// is overwritten in its own block and nothing is allocated; otherwise it is replaced, and then it
// throws std::bad_alloc as makeItemName does, leaving `name` as it was.
void rewriteItemName(zu::tsq::WideString &name, uint32_t identifier);

// The same name in place, for a caller that only lends it out: hexadecimal digits are the same
// 16-bit units in every system code page.
struct ItemNameUnits {
    WCHAR units[kItemNameLength + 1];
    const WCHAR *c_str() const { return units; }
};
ItemNameUnits itemNameUnits(uint32_t identifier);

// Reads a name the way a "%x" conversion scans it: leading white space, an optional 0x or 0X,
// digits of either case, anything after the digits ignored. No digit, a minus sign or a number
// beyond 32 bits names no device (rather than wrapping onto another identifier).
std::optional<uint32_t> parseItemName(const char *name);

} // namespace zu::devices
