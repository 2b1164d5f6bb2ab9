// A new value object of the same type and payload as a stored one.
#pragma once

#include "propertybag/PropertyValueMap.h"

namespace zu::propertybag {

// Throws std::bad_alloc when the value or its string cannot be had.
OwnedValue copyPropertyValue(const CkxPropertyValue &value);

} // namespace zu::propertybag
