// Item names as the module hands them out: wide texts of the item-name rule (devices/ItemNameRule.h).
#pragma once

#include <cstdint>

#include "devices/ItemNameRule.h"
#include "tsq/StringBase.h"

namespace zu::devices {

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

} // namespace zu::devices
