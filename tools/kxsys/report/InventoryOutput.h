// The inventory written out: an aligned table, CSV with a header line, or a JSON array.
#pragma once

#include "report/DeviceRecord.h"
#include "report/JsonOutput.h"

#include <array>
#include <ostream>
#include <string>
#include <vector>

namespace kxsys {

// A header line and one line per device, columns two blanks apart; only the header when there
// are no devices.
void printInventoryTable(std::ostream &out, const std::vector<DeviceRecord> &devices);

// RFC 4180: a field holding a comma, a double quote or a line break is quoted, its quotes doubled.
// After the table's columns: vendor_id, vendor_name, product_id, product_name (ids "0x1D7A").
void printInventoryCsv(std::ostream &out, const std::vector<DeviceRecord> &devices);

// [{"item": "00001a2b", "bus": "pci", ...}], the same texts as the table, then vendor_id and
// product_id as numbers and vendor_name and product_name (null when the device has none).
Json inventoryJson(const std::vector<DeviceRecord> &devices);

// The CSV's fields after the table's columns, as texts: vendor_id, vendor_name, product_id, product_name.
inline constexpr size_t kInventoryIdFields = 4;
std::array<std::string, kInventoryIdFields> inventoryIdTexts(const DeviceRecord &device);

} // namespace kxsys
