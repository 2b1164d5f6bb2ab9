// A new value object of the same type and payload as a stored one.
#pragma once

#include "propertybag/PropertyValueTable.h"

namespace zu::propertybag {

// Throws std::bad_alloc when the value or its string cannot be had, E_FAIL for a value whose
// code names no instance.
OwnedValue copyPropertyValue(const CkxPropertyValue &value);

} // namespace zu::propertybag
