// The typed setters: one look-up, the type test, then the payload in place or a new entry.
#include <new>

#include "brindle/CzuLock.h"
#include "com/StatusBoundary.h"
#include "propertybag/CkxDynamicPropertyBag.h"
#include "tsq/CzuBStr.h"

namespace zu::propertybag {

using zu::com::statusBoundary;
using Entry = PropertyTable::Entry;

// Only adding a tag can fail (the block may have to grow), and it fails before the first change,
// so that running out of memory leaves the bag as it was.
template <class T> HRESULT CkxDynamicPropertyBag::store(ULONG tag, const T &payload) {
    Brindle::CzuLock guard(lock_);
    const PropertyTable::Place place = table_.placeOf(tag);
    Entry *entry = table_.valueAt(place);
    if (entry == nullptr) {
        markChanged(table_.addAt(place, tag, payload));
        tagsAddedOrRemoved();
        return S_OK;
    }
    if (entry->type() != PropertyTypeCode<T>::value)
        return KXSYS_E_WRONG_TYPE;
    table_.write(*entry, payload);
    markChanged(*entry);
    return S_OK;
}

HRESULT CkxDynamicPropertyBag::SetBool(ULONG tag, BOOL value) {
    return statusBoundary([&] { return store(tag, value != 0); });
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
        const PropertyTable::Place place = table_.placeOf(tag);
        Entry *entry = table_.valueAt(place);
        if (entry == nullptr)
            return addString(place, tag, value);
        if (entry->type() != kxSysTypeString)
            return KXSYS_E_WRONG_TYPE;
        return replaceString(*entry, value);
    });
}

// Caller holds the lock; the tag holds no value, and its place is current.
HRESULT CkxDynamicPropertyBag::addString(PropertyTable::Place place, ULONG tag, LPCOLESTR text) {
    CzuBStr copy;
    if (!copy.assign(text))
        throw std::bad_alloc();
    Entry &added = table_.addAt(place, tag, copy.get()); // on failure the copy frees itself
    copy.detach();
    markChanged(added);
    tagsAddedOrRemoved();
    return S_OK;
}

// Caller holds the lock. A string that cannot be resized stays as it was, and so does the mark.
HRESULT CkxDynamicPropertyBag::replaceString(Entry &entry, LPCOLESTR text) {
    CzuBStr held(table_.read<BSTR>(entry), true);
    const bool replaced = held.assign(text);
    table_.write(entry, held.detach());
    if (!replaced)
        throw std::bad_alloc();
    markChanged(entry);
    return S_OK;
}

HRESULT CkxDynamicPropertyBag::SetTimestamp(ULONG tag, const kxSysAttrTimestampUTC *value) {
    if (value == nullptr)
        return E_POINTER;
    const kxSysAttrTimestampUTC copy = *value;
    return statusBoundary([&] { return store(tag, copy); });
}

HRESULT CkxDynamicPropertyBag::SetDateTime(ULONG, const DateTimeFields *) { return E_NOTIMPL; }

} // namespace zu::propertybag
