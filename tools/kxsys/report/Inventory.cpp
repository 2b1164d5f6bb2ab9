/*
 * Turns device records into the text of the inventory's columns, and maps column and bus class
 * names in both directions. columnText picks a formatter by column, and the formatters look
 * properties up by tag and stored type, so a property that is missing or of another type counts as
 * absent and adds no text. Each table serves both directions of its lookup, so a name that is
 * shown is also one that is accepted.
 */
#include "report/Inventory.h"

#include <cstdio>

namespace kxsys {
namespace {

struct NamedColumn {
    InventoryColumn column;
    std::string_view name;
};

// A new column needs an entry here as well as a case in columnText; without the entry its name is
// empty and cannot be looked up.
constexpr NamedColumn kColumnNames[] = {
    {InventoryColumn::Item, "item"},       {InventoryColumn::Bus, "bus"},
    {InventoryColumn::Vendor, "vendor"},   {InventoryColumn::Product, "product"},
    {InventoryColumn::Serial, "serial"},   {InventoryColumn::Location, "location"},
};

struct NamedBusClass {
    uint32_t busClass;
    std::string_view name;
};

// The classes the expert gives (kTagBusClass): 0 for the buses without a class of their own,
// 3 for both IEEE 488 kinds; 6 to 8 are not used and 10 has no settled name.
constexpr NamedBusClass kBusClassNames[] = {
    {0, "other"}, {1, "pci"}, {2, "usb"}, {3, "ieee488"}, {4, "vxi"}, {5, "serial"}, {9, "chassis"},
};

// The format must consume exactly one unsigned value. The longest used here, 0x and eight digits,
// takes 11 bytes with its terminator; snprintf would cut anything beyond 16.
std::string hexNumber(uint32_t number, const char *format) {
    char text[16];
    std::snprintf(text, sizeof text, format, static_cast<unsigned>(number));
    return text;
}

std::string textOf(const DeviceRecord &device, ULONG tag) {
    const std::string *text = device.findAs<std::string>(tag);
    return text == nullptr ? std::string() : *text;
}

// Gives the name, the number or both: name "Foo" with number 26 becomes "Foo (0x001A)", the number
// alone "0x001A", and neither an empty string.
std::string nameWithNumber(const DeviceRecord &device, ULONG nameTag, ULONG numberTag) {
    const std::string name = textOf(device, nameTag);
    const uint32_t *number = device.findAs<uint32_t>(numberTag);
    if (number == nullptr)
        return name;
    const std::string hex = hexNumber(*number, "0x%04X");
    return name.empty() ? hex : name + " (" + hex + ")";
}

std::string busText(const DeviceRecord &device) {
    const uint32_t *busClass = device.findAs<uint32_t>(kTagBusClass);
    if (busClass == nullptr)
        return {};
    if (const std::optional<std::string_view> name = busClassName(*busClass))
        return std::string(*name);
    // A class without a name in the table is shown as its number, so 7 gives "7"; empty text means
    // that the device has no class value.
    return std::to_string(*busClass);
}

// The parts of the device's position that it has, most specific first.
std::string locationText(const DeviceRecord &device) {
    std::string location;
    const auto add = [&location](const std::string &part) {
        if (!part.empty())
            location += (location.empty() ? "" : ", ") + part;
    };
    // findAs matches the stored type exactly, so these are read as uint32_t and the chassis number
    // further down as int32_t; the wrong one would find nothing.
    const uint32_t *a = device.findAs<uint32_t>(kTagPciLocationA);
    const uint32_t *b = device.findAs<uint32_t>(kTagPciLocationB);
    const uint32_t *c = device.findAs<uint32_t>(kTagPciLocationC);
    // The three parts are shown together or not at all, since a shorter text would not tell which
    // one is missing. Values 3, 0 and 1 give "3/0/1".
    if (a != nullptr && b != nullptr && c != nullptr)
        add(std::to_string(*a) + "/" + std::to_string(*b) + "/" + std::to_string(*c));
    if (const uint32_t *usb = device.findAs<uint32_t>(kTagUsbLocation))
        add(hexNumber(*usb, "0x%08X"));
    // Chassis 0 beside a bus position says nothing more; alone it is the device's place.
    if (const int32_t *chassis = device.findAs<int32_t>(kTagLocationNumber))
        if (*chassis != 0 || location.empty())
            add("chassis " + std::to_string(*chassis));
    add(textOf(device, kTagLocationText));
    return location;
}

} // namespace

std::string_view columnName(InventoryColumn column) {
    for (const NamedColumn &named : kColumnNames)
        if (named.column == column)
            return named.name;
    return {};
}

std::optional<InventoryColumn> columnNamed(std::string_view name) {
    for (const NamedColumn &named : kColumnNames)
        if (named.name == name)
            return named.column;
    return std::nullopt;
}

std::string columnText(const DeviceRecord &device, InventoryColumn column) {
    switch (column) {
    case InventoryColumn::Item: return device.item;
    case InventoryColumn::Bus: return busText(device);
    case InventoryColumn::Vendor: return nameWithNumber(device, kTagVendorName, kTagVendorId);
    case InventoryColumn::Product: return nameWithNumber(device, kTagProductName, kTagProductId);
    case InventoryColumn::Serial: return textOf(device, kTagSerialNumber);
    case InventoryColumn::Location: return locationText(device);
    }
    // Reached only by a value that is none of the enumerators above.
    return {};
}

std::optional<std::string_view> busClassName(uint32_t busClass) {
    for (const NamedBusClass &named : kBusClassNames)
        if (named.busClass == busClass)
            return named.name;
    // No value, rather than an empty name, lets busText fall back to the number.
    return std::nullopt;
}

// The match is exact and case-sensitive: "usb" gives 2, while "USB" or "2" gives no value.
std::optional<uint32_t> busClassNamed(std::string_view name) {
    for (const NamedBusClass &named : kBusClassNames)
        if (named.name == name)
            return named.busClass;
    return std::nullopt;
}

// Joins the names in table order, so a class added to the table appears here by itself.
std::string busClassNames() {
    std::string names;
    for (const NamedBusClass &named : kBusClassNames)
        names += std::string(names.empty() ? "" : ", ") + std::string(named.name);
    return names;
}

} // namespace kxsys
