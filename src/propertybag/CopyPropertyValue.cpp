#include "propertybag/CopyPropertyValue.h"

#include <new>

#include "propertybag/CkxTemplatePropertyValue.h"

namespace zu::propertybag {

namespace {

template <class T> void copyPayload(const T &from, T &to) { to = from; }

void copyPayload(const CzuBStr &from, CzuBStr &to) {
    to = from;
    if (!from.isNull() && to.isNull())
        throw std::bad_alloc();
}

template <class T> bool copyIfOfType(const CkxPropertyValue &value, OwnedValue &copy) {
    const auto *typed = dynamic_cast<const CkxTemplatePropertyValue<T> *>(&value);
    if (typed == nullptr)
        return false;
    T payload{};
    copyPayload(typed->value, payload);
    copy.reset(new CkxTemplatePropertyValue<T>(payload));
    return true;
}

} // namespace

OwnedValue copyPropertyValue(const CkxPropertyValue &value) {
    OwnedValue copy;
    (void)(copyIfOfType<bool>(value, copy) || copyIfOfType<LONG>(value, copy) || copyIfOfType<ULONG>(value, copy) ||
           copyIfOfType<double>(value, copy) || copyIfOfType<GUID>(value, copy) ||
           copyIfOfType<CzuBStr>(value, copy) || copyIfOfType<kxSysAttrTimestampUTC>(value, copy));
    return copy;
}

} // namespace zu::propertybag
