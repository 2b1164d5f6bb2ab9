// One device as the runtime knows it: its attributes by number, parsed from a device-file entry.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace vornsim {

using Guid = std::array<uint8_t, 16>; // in memory layout: 32-, 16-, 16-bit little-endian, 8 bytes

struct DeviceDescription {
    std::map<uint32_t, uint32_t> codes;
    std::map<uint32_t, uint32_t> values;
    std::map<uint32_t, std::string> texts; // Windows-1252
    std::optional<Guid> guid;
    std::string identity; // the entry's whole content, in one canonical form (attributes by number)
};

// Throws FormError when the entry does not fit the form.
DeviceDescription parseDeviceEntry(const nlohmann::json &entry);

// A value in the form "0x..." or a JSON number, at most 0xFFFFFFFF. Throws FormError.
uint32_t parseWord(const nlohmann::json &value, const std::string &where);

// "{01234567-89AB-CDEF-0123-456789ABCDEF}", braces optional; nullopt when malformed.
std::optional<Guid> parseGuid(const std::string &text);

} // namespace vornsim
