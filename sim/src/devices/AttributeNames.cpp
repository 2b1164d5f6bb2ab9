/*
 * Translates between the attribute names a device file may use and the attribute numbers the
 * runtime works with. One constant list serves each lookup by linear scan, so a new name needs one
 * new row and then appears in number lookup, error hints and the listing of valid names alike.
 */
#include "devices/AttributeNames.h"

namespace vornsim {
namespace {

// A number has meaning only together with its table: 1 is "bus" among the codes, "vendor" among
// the values and "node_name" among the texts.
struct NamedAttribute {
    AttributeTable table;
    std::string_view name;
    uint32_t number;
};

// Every name is unique across the three tables.
constexpr NamedAttribute kNames[] = {
    {AttributeTable::Codes, "bus", 1},
    {AttributeTable::Codes, "subkind", 2},
    {AttributeTable::Codes, "parent_bus", 3},
    {AttributeTable::Values, "id", 0},
    {AttributeTable::Values, "vendor", 1},
    {AttributeTable::Values, "product", 2},
    {AttributeTable::Values, "serial", 3},
    {AttributeTable::Values, "pci_location_a", 4},
    {AttributeTable::Values, "pci_location_b", 6},
    {AttributeTable::Values, "pci_location_c", 7},
    {AttributeTable::Values, "chassis", 10},
    {AttributeTable::Values, "serial_high", 12},
    {AttributeTable::Values, "product_primary", 19},
    {AttributeTable::Values, "pci_vendor", 20},
    {AttributeTable::Values, "usb_location", 21},
    {AttributeTable::Values, "pci_subsystem_vendor", 23},
    {AttributeTable::Values, "product_secondary", 24},
    {AttributeTable::Texts, "node_name", 1},
    {AttributeTable::Texts, "usb_serial_text", 5},
    {AttributeTable::Texts, "product_name", 6},
    {AttributeTable::Texts, "vendor_name", 7},
};

} // namespace

std::string_view tableKey(AttributeTable table) {
    switch (table) {
    case AttributeTable::Codes: return "codes";
    case AttributeTable::Values: return "values";
    case AttributeTable::Texts: return "texts";
    }
    // Reached only by a value outside the enumerators, since each of them returns above.
    return {};
}

// Table and name must both match: "serial" gives 3 under Values but nullopt under Codes.
std::optional<uint32_t> attributeNumber(AttributeTable table, std::string_view name) {
    for (const NamedAttribute &named : kNames)
        if (named.table == table && named.name == name)
            return named.number;
    return std::nullopt;
}

std::string namesOf(AttributeTable table) {
    std::string names;
    for (const NamedAttribute &named : kNames)
        if (named.table == table)
            names += std::string(names.empty() ? "" : ", ") + std::string(named.name);
    return names;
}

// Because names are unique across the tables, the first match is the only one.
std::optional<AttributeTable> tableOfName(std::string_view name) {
    for (const NamedAttribute &named : kNames)
        if (named.name == name)
            return named.table;
    return std::nullopt;
}

} // namespace vornsim
