// The seven payload types of a stored value and their type codes. The code each carries is what
// GetType reports, and, one code per instance type, it is also the bag's type test.
#pragma once

#include <winapi.h>

#include "kxsys/kxSysTypes.h"
#include "propertybag/CkxPropertyValue.h"
#include "tsq/CzuBStr.h"

namespace zu::propertybag {

template <class T> struct PropertyTypeCode;
template <> struct PropertyTypeCode<bool> { static constexpr uint32_t value = kxSysTypeBool; };
template <> struct PropertyTypeCode<LONG> { static constexpr uint32_t value = kxSysTypeLong; };
template <> struct PropertyTypeCode<ULONG> { static constexpr uint32_t value = kxSysTypeULong; };
template <> struct PropertyTypeCode<double> { static constexpr uint32_t value = kxSysTypeDouble; };
template <> struct PropertyTypeCode<GUID> { static constexpr uint32_t value = kxSysTypeGuid; };
template <> struct PropertyTypeCode<CzuBStr> { static constexpr uint32_t value = kxSysTypeString; };
template <> struct PropertyTypeCode<kxSysAttrTimestampUTC> {
    static constexpr uint32_t value = kxSysTypeTimestamp;
};

// Moves a prepared payload into place. Strings hand over their pointer rather than being copied
// again, and the old string is freed after the new one is in place.
template <class T> inline void takePayload(T &target, T &prepared) noexcept { target = prepared; }
inline void takePayload(CzuBStr &target, CzuBStr &prepared) noexcept {
    CzuBStr previous(target.detach(), true);
    *target.receive() = prepared.detach();
}

template <class T> class CkxTemplatePropertyValue final : public CkxPropertyValue {
public:
    // Takes over `prepared` (a string is adopted, not copied).
    explicit CkxTemplatePropertyValue(T &prepared) noexcept
        : CkxPropertyValue(PropertyTypeCode<T>::value), value() {
        takePayload(value, prepared);
    }

    void replace(T &prepared) noexcept { takePayload(value, prepared); }

    T value;
};

// The value as the instance for T, or null when it holds another type. Only
// CkxTemplatePropertyValue<T> is made with T's code, so comparing codes is the type test, at a
// fraction of a dynamic cast's cost on the getters' path.
template <class T> const CkxTemplatePropertyValue<T> *typedValue(const CkxPropertyValue *value) noexcept {
    return value->type == PropertyTypeCode<T>::value ? static_cast<const CkxTemplatePropertyValue<T> *>(value)
                                                     : nullptr;
}

template <class T> CkxTemplatePropertyValue<T> *typedValue(CkxPropertyValue *value) noexcept {
    return value->type == PropertyTypeCode<T>::value ? static_cast<CkxTemplatePropertyValue<T> *>(value) : nullptr;
}

} // namespace zu::propertybag
