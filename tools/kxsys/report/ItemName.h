// Item names as kxsys prints and reads them: UTF-8 texts of the module's own item-name rule
// (src/devices/ItemNameRule.h), so that a name means here what it means to the expert.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kxsys {

// "00001a2b"
std::string itemName(uint32_t identifier);

// The identifier a name designates, read as the expert reads a name it is given: leading white
// space, an optional "+" and "0x" (either case), hexadecimal digits in either case, the rest
// (from a NUL on, too) ignored. nullopt when no digit is read or the number does not fit 32 bits.
std::optional<uint32_t> itemIdentifier(std::string_view name);

// The item name of the device a name designates, "00001a2b" for " 0x1A2B"; nullopt as above.
std::optional<std::string> canonicalItemName(std::string_view name);

} // namespace kxsys
