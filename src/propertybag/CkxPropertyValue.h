// Base of the bag's stored values: one heap object per tag, carrying the value's type code.
#pragma once

#include <cstdint>

#include "com/RuntimeAllocator.h"

namespace zu::propertybag {

class CkxPropertyValue : public zu::com::RuntimeAllocated {
public:
    CkxPropertyValue(const CkxPropertyValue &) = delete;
    CkxPropertyValue &operator=(const CkxPropertyValue &) = delete;
    virtual ~CkxPropertyValue() = default;

    const uint32_t type; // reported to the host as the tag's type code

protected:
    // Only the typed instances make values, each with its own type's code: the type tests rely
    // on it.
    explicit CkxPropertyValue(uint32_t typeCode) noexcept : type(typeCode) {}
};

} // namespace zu::propertybag
