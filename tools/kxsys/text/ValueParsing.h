// Values as a person types them on the command line, read as a property's type reads them.
#pragma once

#include <winapi.h>

#include <cstdint>
#include <optional>
#include <string>

namespace kxsys {

// Decimal, or hexadecimal after "0x"; digits only, at most 32 bits.
std::optional<uint32_t> unsignedNumber(const std::string &text);

// A negative decimal, or a number as above read as the 32 bits of a signed value.
std::optional<int32_t> signedNumber(const std::string &text);

// "true" or "1", "false" or "0".
std::optional<bool> boolean(const std::string &text);

// "{01234567-89AB-CDEF-0123-456789ABCDEF}", braces optional, digits in either case.
std::optional<GUID> guid(std::string text);

} // namespace kxsys
