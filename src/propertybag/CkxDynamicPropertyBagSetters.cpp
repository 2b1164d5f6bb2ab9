// The typed setters: one look-up, the type test, then the payload in place or a new value.
#include <new>

#include "brindle/CzuLock.h"
#include "com/StatusBoundary.h"
#include "propertybag/CkxDynamicPropertyBag.h"
#include "propertybag/CkxTemplatePropertyValue.h"

namespace zu::propertybag {

using zu::com::statusBoundary;

// Takes over `prepared`. Every step that can fail comes before the first change or is undone,
// so that running out of memory leaves the bag as it was.
template <class T> HRESULT CkxDynamicPropertyBag::store(ULONG tag, T &prepared) {
    Brindle::CzuLock guard(lock_);
    const auto slot = values_.slotOf(tag);
    if (!values_.isAt(slot, tag))
        return insertAt(slot, tag, prepared);
    CkxTemplatePropertyValue<T> *typed = typedValue<T>(slot->second.get());
    if (typed == nullptr)
        return KXSYS_E_WRONG_TYPE;
    markChanged(tag);
    typed->replace(prepared);
    return S_OK;
}

// Caller holds the lock; slot is where tag would go.
template <class T> HRESULT CkxDynamicPropertyBag::insertAt(PropertyValueTable::iterator slot, ULONG tag, T &prepared) {
    const auto entry = values_.insert(slot, tag, OwnedValue(new CkxTemplatePropertyValue<T>(prepared)));
    try {
        markChanged(tag);
    } catch (...) {
        values_.erase(entry);
        throw;
    }
    tagsAddedOrRemoved();
    return S_OK;
}

HRESULT CkxDynamicPropertyBag::SetBool(ULONG tag, BOOL value) {
    bool flag = value != 0;
    return statusBoundary([&] { return store(tag, flag); });
}

HRESULT CkxDynamicPropertyBag::SetLong(ULONG tag, LONG value) {
    return statusBoundary([&] { return store(tag, value); });
}

HRESULT CkxDynamicPropertyBag::SetULong(ULONG tag, ULONG value) {
    return statusBoundary([&] { return store(tag, value); });
}

HRESULT CkxDynamicPropertyBag::SetDouble(ULONG tag, double value) {
    return statusBoundary([&] { return store(tag, value); });
}

HRESULT CkxDynamicPropertyBag::SetGUID(ULONG tag, GUID value) {
    return statusBoundary([&] { return store(tag, value); });
}

// A text that replaces a text is written into the string the bag holds, which the platform
// resizes in place when it can: hosts and the reports set the same tags again and again. A new
// tag needs a string of its own.
HRESULT CkxDynamicPropertyBag::SetString(ULONG tag, LPCOLESTR value) {
    return statusBoundary([&] {
        Brindle::CzuLock guard(lock_);
        const auto slot = values_.slotOf(tag);
        if (!values_.isAt(slot, tag)) {
            CzuBStr copy;
            if (!copy.assign(value))
                throw std::bad_alloc();
            return insertAt(slot, tag, copy);
        }
        CkxTemplatePropertyValue<CzuBStr> *typed = typedValue<CzuBStr>(slot->second.get());
        if (typed == nullptr)
            return KXSYS_E_WRONG_TYPE;
        const bool newlyChanged = markChanged(tag);
        if (!typed->value.assign(value)) {
            if (newlyChanged)
                unmarkChanged(tag);
            throw std::bad_alloc();
        }
        return S_OK;
    });
}

HRESULT CkxDynamicPropertyBag::SetTimestamp(ULONG tag, const kxSysAttrTimestampUTC *value) {
    if (value == nullptr)
        return E_POINTER;
    kxSysAttrTimestampUTC copy = *value;
    return statusBoundary([&] { return store(tag, copy); });
}

HRESULT CkxDynamicPropertyBag::SetDateTime(ULONG, const DateTimeFields *) { return E_NOTIMPL; }

} // namespace zu::propertybag
