// Names of the property tags and value types, as the host headers spell them.
#pragma once

#include <winapi.h>

#include <string>

namespace kxsys {

// "kTagVendorName"; an unknown tag as its hexadecimal number, "0x1234567".
std::string tagName(ULONG tag);

// "bool", "long", "ulong", "double", "guid", "text", "timestamp"; otherwise "type N".
std::string typeName(ULONG type);

} // namespace kxsys
