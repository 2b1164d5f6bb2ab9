#include "devices/ItemName.h"

namespace zu::devices {

// Hexadecimal digits are the same 16-bit units in every system code page: written as such, they
// need no conversion.
zu::tsq::WideString makeItemName(uint32_t identifier) {
    WCHAR digits[kItemNameLength + 1];
    writeItemNameDigits(identifier, digits);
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
    writeItemNameDigits(identifier, digits);
    WCHAR *units = const_cast<WCHAR *>(name.c_str());
    for (size_t i = 0; i < kItemNameLength; ++i)
        units[i] = digits[i];
}

ItemNameUnits itemNameUnits(uint32_t identifier) {
    ItemNameUnits name;
    writeItemNameDigits(identifier, name.units);
    return name;
}

} // namespace zu::devices
