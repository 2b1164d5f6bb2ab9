// One device as a station published it: what the codec reads from a device message and the
// model keeps.
#pragma once

#include <array>
#include <cstddef>
#include <string>

namespace kxsys::lab {

// A device's inventory columns as text, in this order:
// item, bus, vendor, product, serial, location, vendor_id, vendor_name, product_id, product_name
// (vendor_id/product_id as "0x1D7A", or "" when absent; the same texts as `kxsys inventory --csv`).
inline constexpr std::size_t kLabDeviceColumns = 10;
using LabDeviceLine = std::array<std::string, kLabDeviceColumns>;

struct LabDevice {
    std::string item;        // the item name: 8 lowercase hex digits
    LabDeviceLine line;      // the inventory's columns as text
    std::string since;       // ISO 8601 UTC, when the station saw it arrive; "" when not told
    std::string properties;  // the device's properties as the station published them: a JSON object's text
    std::string session;     // the station's connection that published it; "" from an older kxsys
};

} // namespace kxsys::lab
