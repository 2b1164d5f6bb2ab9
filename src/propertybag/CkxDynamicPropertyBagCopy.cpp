// Copying a bag: CopyFrom reads any bag through its interfaces; Clone copies this bag's own
// values directly under its lock, which gives the same result in one consistent snapshot.
#include "brindle/CzuLock.h"
#include "com/CZUComPtr.h"
#include "com/StatusBoundary.h"
#include "propertybag/CkxDynamicPropertyBag.h"
#include "tsq/AbsTime.h"
#include "tsq/CzuBStr.h"
#include "tsq/osdep/LocalDateTimeToAbsTime.h"

namespace zu::propertybag {

using zu::com::checkStatus;
using zu::com::CZUComPtr;
using zu::com::statusBoundary;

namespace {

// The source's changed tags; a source that cannot list them counts as having none. Running out
// of memory says nothing about the change set, so it fails the copy instead of passing an empty
// change set off as the source's.
void collectChangedTags(IkxSysPropertyBag3 *source, SortedTagSet &changed) {
    CZUComPtr<IkxSysEnumPropertyTag> tags;
    const HRESULT listed = source->EnumChangedTags(tags.put());
    if (listed == E_OUTOFMEMORY)
        zu::com::throwStatus(listed);
    if (listed != S_OK || !tags)
        return;
    ULONG tag = 0;
    while (tags->Next(1, &tag, nullptr) == S_OK)
        changed.insert(tag);
}

template <class T, class Get, class Set> void transfer(Get &&get, Set &&set) {
    T payload{};
    checkStatus(get(&payload));
    checkStatus(set(payload));
}

kxSysAttrTimestampUTC timestampFromCalendar(const DateTimeFields &fields) {
    const zu::tsq::AbsTime time = zu::tsq::osdep::DateTimeFieldsToAbsTime(fields);
    return kxSysAttrTimestampUTC{time.fraction(), time.seconds()};
}

} // namespace

HRESULT CkxDynamicPropertyBag::CopyFrom(IkxSysPropertyBag *source) {
    if (source == nullptr)
        return E_POINTER;
    return statusBoundary([&] {
        Clear();
        SortedTagSet changed;
        CZUComPtr<IkxSysPropertyBag3> precise;
        if (source->QueryInterface(IID_IkxSysPropertyBag3, precise.putVoid()) == S_OK && precise)
            collectChangedTags(precise.get(), changed);
        copyTagsFrom(source, precise.get());
        replaceChangeSet(changed);
        return S_OK;
    });
}

// A failing Next ends the copy with its status rather than passing a partial copy off as whole.
void CkxDynamicPropertyBag::copyTagsFrom(IkxSysPropertyBag *source, IkxSysPropertyBag3 *precise) {
    CZUComPtr<IkxSysEnumPropertyTag> tags;
    checkStatus(source->EnumTags(tags.put()));
    if (!tags)
        return;
    ULONG tag = 0;
    HRESULT next = S_OK;
    while ((next = tags->Next(1, &tag, nullptr)) == S_OK)
        copyValueFrom(source, precise, tag);
    checkStatus(next);
}

void CkxDynamicPropertyBag::copyValueFrom(IkxSysPropertyBag *source, IkxSysPropertyBag3 *precise, ULONG tag) {
    ULONG type = 0;
    checkStatus(source->GetType(tag, &type));
    switch (type) {
    case kxSysTypeBool:
        return transfer<BOOL>([&](BOOL *v) { return source->GetBool(tag, v); },
                              [&](BOOL v) { return SetBool(tag, v); });
    case kxSysTypeLong:
        return transfer<LONG>([&](LONG *v) { return source->GetLong(tag, v); },
                              [&](LONG v) { return SetLong(tag, v); });
    case kxSysTypeULong:
        return transfer<ULONG>([&](ULONG *v) { return source->GetULong(tag, v); },
                               [&](ULONG v) { return SetULong(tag, v); });
    case kxSysTypeDouble:
        return transfer<double>([&](double *v) { return source->GetDouble(tag, v); },
                                [&](double v) { return SetDouble(tag, v); });
    case kxSysTypeGuid:
        return transfer<GUID>([&](GUID *v) { return source->GetGUID(tag, v); },
                              [&](const GUID &v) { return SetGUID(tag, v); });
    case kxSysTypeString: {
        CzuBStr text;
        checkStatus(source->GetString(tag, text.put()));
        checkStatus(SetString(tag, text.get()));
        return;
    }
    case kxSysTypeTimestamp: {
        kxSysAttrTimestampUTC stamp{};
        if (precise != nullptr) {
            checkStatus(precise->GetTimestamp(tag, &stamp));
        } else {
            DateTimeFields fields{};
            checkStatus(source->GetDateTime(tag, &fields));
            stamp = timestampFromCalendar(fields);
        }
        checkStatus(SetTimestamp(tag, &stamp));
        return;
    }
    default:
        zu::com::throwStatus(E_FAIL); // a type this system does not know
    }
}

HRESULT CkxDynamicPropertyBag::Clone(IkxSysPropertyBag **out) {
    if (out == nullptr)
        return E_POINTER;
    *out = nullptr;
    return statusBoundary([&] {
        auto copy = CZUComPtr<zu::com::CZUComObject<CkxDynamicPropertyBag>>::attach(createBag());
        copyValuesInto(*copy.get());
        *out = copy.detach();
        return S_OK;
    });
}

// The target is new and not yet shared, so only this bag's lock is needed.
void CkxDynamicPropertyBag::copyValuesInto(CkxDynamicPropertyBag &target) {
    Brindle::CzuLock guard(lock_);
    target.table_.copyValuesOf(table_);
}

} // namespace zu::propertybag
