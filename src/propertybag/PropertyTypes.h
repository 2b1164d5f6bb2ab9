// The seven payload types of a bag value, their type codes and the bytes each takes in the
// bag's table. The code is what GetType reports and, one code per payload type, the type test.
#pragma once

#include <cstddef>
#include <cstdint>

#include <winapi.h>

#include "kxsys/kxSysTypes.h"

namespace zu::propertybag {

template <class T> struct PropertyTypeCode;
template <> struct PropertyTypeCode<bool> { static constexpr uint32_t value = kxSysTypeBool; };
template <> struct PropertyTypeCode<LONG> { static constexpr uint32_t value = kxSysTypeLong; };
template <> struct PropertyTypeCode<ULONG> { static constexpr uint32_t value = kxSysTypeULong; };
template <> struct PropertyTypeCode<double> { static constexpr uint32_t value = kxSysTypeDouble; };
template <> struct PropertyTypeCode<GUID> { static constexpr uint32_t value = kxSysTypeGuid; };
template <> struct PropertyTypeCode<BSTR> { static constexpr uint32_t value = kxSysTypeString; };
template <> struct PropertyTypeCode<kxSysAttrTimestampUTC> {
    static constexpr uint32_t value = kxSysTypeTimestamp;
};

// Bytes of a payload by type code; code 0 is an entry without a value.
inline size_t payloadSize(uint32_t type) noexcept {
    static constexpr size_t kSizes[] = {0, sizeof(bool), sizeof(LONG), sizeof(ULONG), sizeof(double),
                                        sizeof(GUID), sizeof(BSTR), sizeof(kxSysAttrTimestampUTC)};
    return type < sizeof kSizes / sizeof kSizes[0] ? kSizes[type] : 0;
}

} // namespace zu::propertybag
