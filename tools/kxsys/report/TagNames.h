// Names of the property tags and value types, as the host headers spell them.
#pragma once

#include <winapi.h>

#include <optional>
#include <string>
#include <string_view>

namespace kxsys {

// "kTagVendorName"; an unknown tag as its hexadecimal number, "0x1234567".
std::string tagName(ULONG tag);

struct NamedTagType {
    ULONG tag;
    ULONG type; // the value type code the expert writes the tag with
};

// The tag that tagName spells so, with its type; nullopt for any other name.
std::optional<NamedTagType> tagNamed(std::string_view name);

// "bool", "long", "ulong", "double", "guid", "text", "timestamp"; otherwise "type N".
std::string typeName(ULONG type);

} // namespace kxsys
