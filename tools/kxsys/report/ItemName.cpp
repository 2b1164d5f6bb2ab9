#include "report/ItemName.h"

#include "zuvornsys/ItemNameRule.h"

namespace kxsys {

std::string itemName(uint32_t identifier) {
    char digits[zu::devices::kItemNameLength + 1];
    zu::devices::writeItemNameDigits(identifier, digits);
    return digits;
}

// The rule reads up to the first NUL, as the module reads the name it is given.
std::optional<uint32_t> itemIdentifier(std::string_view name) {
    return zu::devices::parseItemName(std::string(name).c_str());
}

std::optional<std::string> canonicalItemName(std::string_view name) {
    if (const std::optional<uint32_t> identifier = itemIdentifier(name))
        return itemName(*identifier);
    return std::nullopt;
}

} // namespace kxsys
