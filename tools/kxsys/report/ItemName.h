// Item names: a device's 32-bit identifier as eight lower-case hexadecimal digits, the form in
// which the expert lists devices.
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
// ignored. nullopt when no digit is read or the number does not fit 32 bits.
std::optional<uint32_t> itemIdentifier(std::string_view name);

// The item name of the device a name designates, "00001a2b" for " 0x1A2B"; nullopt as above.
std::optional<std::string> canonicalItemName(std::string_view name);

} // namespace kxsys
