// The typed getters: absent tag, then type test, then a copy of the payload.
#include "brindle/CzuLock.h"
#include "propertybag/CkxDynamicPropertyBag.h"
#include "tsq/AbsTime.h"
#include "tsq/osdep/AbsTimeToString.h"

namespace zu::propertybag {

// readPayload(const T &) gives the operation's status; it runs under the lock and must not throw.
template <class T, class Read> HRESULT CkxDynamicPropertyBag::read(ULONG tag, Read &&readPayload) {
    Brindle::CzuLock guard(lock_);
    const PropertyTable::Entry *entry = table_.findValue(tag);
    if (entry == nullptr)
        return KXSYS_E_NO_TAG;
    if (entry->type() != PropertyTypeCode<T>::value)
        return KXSYS_E_WRONG_TYPE;
    return readPayload(table_.read<T>(*entry));
}

namespace {
template <class T> auto copyTo(T *out) {
    return [out](const T &payload) {
        *out = payload;
        return S_OK;
    };
}
} // namespace

HRESULT CkxDynamicPropertyBag::GetBool(ULONG tag, BOOL *value) {
    if (value == nullptr)
        return E_POINTER;
    *value = FALSE;
    return read<bool>(tag, [value](bool payload) {
        *value = payload ? TRUE : FALSE;
        return S_OK;
    });
}

HRESULT CkxDynamicPropertyBag::GetLong(ULONG tag, LONG *value) {
    return value == nullptr ? E_POINTER : read<LONG>(tag, copyTo(value));
}

HRESULT CkxDynamicPropertyBag::GetULong(ULONG tag, ULONG *value) {
    return value == nullptr ? E_POINTER : read<ULONG>(tag, copyTo(value));
}

HRESULT CkxDynamicPropertyBag::GetDouble(ULONG tag, double *value) {
    return value == nullptr ? E_POINTER : read<double>(tag, copyTo(value));
}

HRESULT CkxDynamicPropertyBag::GetGUID(ULONG tag, GUID *value) {
    return value == nullptr ? E_POINTER : read<GUID>(tag, copyTo(value));
}

HRESULT CkxDynamicPropertyBag::GetTimestamp(ULONG tag, kxSysAttrTimestampUTC *value) {
    return value == nullptr ? E_POINTER : read<kxSysAttrTimestampUTC>(tag, copyTo(value));
}

// A string that cannot be copied is a failure, not a null answer.
HRESULT CkxDynamicPropertyBag::GetString(ULONG tag, BSTR *value) {
    if (value == nullptr)
        return E_POINTER;
    *value = nullptr;
    return read<BSTR>(tag, [value](BSTR payload) {
        if (payload == nullptr)
            return S_OK;
        *value = SysAllocStringLen(payload, SysStringLen(payload));
        return *value != nullptr ? S_OK : E_OUTOFMEMORY;
    });
}

// The calendar conversion runs after the lock is released: it calls the platform's time functions.
HRESULT CkxDynamicPropertyBag::GetDateTime(ULONG tag, DateTimeFields *value) {
    if (value == nullptr)
        return E_POINTER;
    *value = DateTimeFields{-1, -1, -1, -1, -1, -1};
    kxSysAttrTimestampUTC stamp{};
    const HRESULT status = read<kxSysAttrTimestampUTC>(tag, copyTo(&stamp));
    if (status == S_OK)
        *value = zu::tsq::osdep::AbsTimeToDateTimeFields(zu::tsq::AbsTime(stamp.fraction, stamp.seconds));
    return status;
}

} // namespace zu::propertybag
