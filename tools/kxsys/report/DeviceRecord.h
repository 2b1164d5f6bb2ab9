// One device as kxsys read it from a property bag, independent of the bag that held it.
#pragma once

#include "kxsys/kxSysTypes.h"

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace kxsys {

// Holds nothing (std::monostate) when the type code is outside 1 to 7 or the value could not be read.
using PropertyValue =
    std::variant<std::monostate, bool, int32_t, uint32_t, double, GUID, std::string, kxSysAttrTimestampUTC>;

struct Property {
    ULONG tag = 0;
    ULONG type = 0; // as the bag's GetType reports it
    PropertyValue value;
};

struct DeviceRecord {
    std::string item;                 // the item name, UTF-8
    std::vector<Property> properties; // ascending by tag, as the bag enumerates them

    // The value under the tag, or null when the device has no such property.
    const PropertyValue *find(ULONG tag) const {
        for (const Property &property : properties)
            if (property.tag == tag)
                return &property.value;
        return nullptr;
    }
    // The value under the tag when it holds a T, else null.
    template <class T> const T *findAs(ULONG tag) const {
        const PropertyValue *value = find(tag);
        return value == nullptr ? nullptr : std::get_if<T>(value);
    }
};

} // namespace kxsys
