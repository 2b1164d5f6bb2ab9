// The inventory: one row per device with what an asset list asks first (which board, which
// serial number, where), taken from the device's properties.
#pragma once

#include "report/DeviceRecord.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace kxsys {

enum class InventoryColumn { Item, Bus, Vendor, Product, Serial, Location };

inline constexpr std::array<InventoryColumn, 6> kInventoryColumns = {
    InventoryColumn::Item,   InventoryColumn::Bus,    InventoryColumn::Vendor,
    InventoryColumn::Product, InventoryColumn::Serial, InventoryColumn::Location};

// "item", "bus", "vendor", "product", "serial", "location": the header and the JSON keys.
std::string_view columnName(InventoryColumn column);
std::optional<InventoryColumn> columnNamed(std::string_view name);

// The column's text for the device: the bus class by name ("pci"), vendor and product as
// "Varnholt (0x1D7A)" (the name or the number alone when the device has only one), the
// location as "3/0/0" (PCI), "0x00140000" (USB) and "chassis 1". Empty when the device has
// nothing for the column.
std::string columnText(const DeviceRecord &device, InventoryColumn column);

// "pci", "usb", "ieee488", "vxi", "serial", "chassis" and "other" (class 0); nullopt for a
// class without a name.
std::optional<std::string_view> busClassName(uint32_t busClass);
std::optional<uint32_t> busClassNamed(std::string_view name);
// The names busClassName knows, "other, pci, ...", for messages.
std::string busClassNames();

} // namespace kxsys
