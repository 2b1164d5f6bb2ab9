#include "propertybag/CopyPropertyValue.h"

#include <new>

#include "com/StatusBoundary.h"
#include "propertybag/CkxTemplatePropertyValue.h"

namespace zu::propertybag {

namespace {

template <class T> void copyPayload(const T &from, T &to) { to = from; }

void copyPayload(const CzuBStr &from, CzuBStr &to) {
    to = from;
    if (!from.isNull() && to.isNull())
        throw std::bad_alloc();
}

template <class T> OwnedValue copyAs(const CkxPropertyValue &value) {
    const auto *typed = dynamic_cast<const CkxTemplatePropertyValue<T> *>(&value);
    if (typed == nullptr)
        zu::com::throwStatus(E_FAIL); // a code that disagrees with its instance
    T payload{};
    copyPayload(typed->value, payload);
    return OwnedValue(new CkxTemplatePropertyValue<T>(payload));
}

} // namespace

// The code picks the one instance to test for: a failing dynamic cast costs far more than a
// succeeding one, and a copy would otherwise try up to seven.
OwnedValue copyPropertyValue(const CkxPropertyValue &value) {
    switch (value.type) {
    case kxSysTypeBool:
        return copyAs<bool>(value);
    case kxSysTypeLong:
        return copyAs<LONG>(value);
    case kxSysTypeULong:
        return copyAs<ULONG>(value);
    case kxSysTypeDouble:
        return copyAs<double>(value);
    case kxSysTypeGuid:
        return copyAs<GUID>(value);
    case kxSysTypeString:
        return copyAs<CzuBStr>(value);
    case kxSysTypeTimestamp:
        return copyAs<kxSysAttrTimestampUTC>(value);
    default:
        zu::com::throwStatus(E_FAIL);
    }
}

} // namespace zu::propertybag
