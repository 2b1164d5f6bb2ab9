// The names a device file may give instead of attribute numbers: one for each attribute the
// expert module reads, so that a lab can be written without looking numbers up.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vornsim {

enum class AttributeTable { Codes, Values, Texts };

// "codes", "values", "texts": the member of a device entry that holds the table.
std::string_view tableKey(AttributeTable table);

// The number a name stands for in that table; nullopt for a name the table does not know.
std::optional<uint32_t> attributeNumber(AttributeTable table, std::string_view name);

// The table's names in the order they are documented, "bus, subkind, parent_bus".
std::string namesOf(AttributeTable table);

// The table that knows the name, if any: a name put in the wrong table can be pointed to.
std::optional<AttributeTable> tableOfName(std::string_view name);

} // namespace vornsim
