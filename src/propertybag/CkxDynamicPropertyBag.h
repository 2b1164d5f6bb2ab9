// The property bag handed to the host: typed values keyed by 32-bit tags, the set of tags
// written since the last ClearChanges, and a lock the host may hold across calls.
#pragma once

#include <winapi.h>

#include "com/CZUComObject.h"
#include "com/CZUComObjectRoot.h"
#include "com/InterfaceTable.h"
#include "kxsys/kxSysInterfaces.h"
#include "com/CZUComPtr.h"
#include "propertybag/BagLock.h"
#include "propertybag/PropertyTable.h"
#include "propertybag/SortedTagSet.h"

namespace zu::propertybag {

class CkxDynamicPropertyBag : public IkxSysPropertyBag4,
                              public virtual zu::com::CZUComObjectRootEx<zu::com::CZUComMultiThreadModelNoCS> {
public:
    using Interfaces = zu::com::InterfaceList<zu::com::Answers<IkxSysPropertyBag4>,
                                              zu::com::Answers<IkxSysPropertyBag3, IkxSysPropertyBag4>,
                                              zu::com::Answers<IkxSysPropertyBag2, IkxSysPropertyBag4>,
                                              zu::com::Answers<IkxSysPropertyBag, IkxSysPropertyBag4>>;

    CkxDynamicPropertyBag() = default;
    virtual ~CkxDynamicPropertyBag();

    // IkxSysPropertyBag
    HRESULT STDMETHODCALLTYPE EnumTags(IkxSysEnumPropertyTag **out) override;
    HRESULT STDMETHODCALLTYPE HasTag(ULONG tag) override;
    HRESULT STDMETHODCALLTYPE GetType(ULONG tag, ULONG *type) override;
    HRESULT STDMETHODCALLTYPE Remove(ULONG tag) override;
    HRESULT STDMETHODCALLTYPE Clear() override;
    HRESULT STDMETHODCALLTYPE SetBool(ULONG tag, BOOL value) override;
    HRESULT STDMETHODCALLTYPE SetLong(ULONG tag, LONG value) override;
    HRESULT STDMETHODCALLTYPE SetULong(ULONG tag, ULONG value) override;
    HRESULT STDMETHODCALLTYPE SetDouble(ULONG tag, double value) override;
    HRESULT STDMETHODCALLTYPE SetGUID(ULONG tag, GUID value) override;
    HRESULT STDMETHODCALLTYPE SetString(ULONG tag, LPCOLESTR value) override;
    HRESULT STDMETHODCALLTYPE SetDateTime(ULONG tag, const DateTimeFields *value) override;
    HRESULT STDMETHODCALLTYPE GetBool(ULONG tag, BOOL *value) override;
    HRESULT STDMETHODCALLTYPE GetLong(ULONG tag, LONG *value) override;
    HRESULT STDMETHODCALLTYPE GetULong(ULONG tag, ULONG *value) override;
    HRESULT STDMETHODCALLTYPE GetDouble(ULONG tag, double *value) override;
    HRESULT STDMETHODCALLTYPE GetGUID(ULONG tag, GUID *value) override;
    HRESULT STDMETHODCALLTYPE GetString(ULONG tag, BSTR *value) override;
    HRESULT STDMETHODCALLTYPE GetDateTime(ULONG tag, DateTimeFields *value) override;
    // IkxSysPropertyBag2
    HRESULT STDMETHODCALLTYPE Clone(IkxSysPropertyBag **out) override;
    HRESULT STDMETHODCALLTYPE ClearChanges() override;
    HRESULT STDMETHODCALLTYPE EnumChangedTags(IkxSysEnumPropertyTag **out) override;
    // IkxSysPropertyBag3
    HRESULT STDMETHODCALLTYPE GetTimestamp(ULONG tag, kxSysAttrTimestampUTC *value) override;
    HRESULT STDMETHODCALLTYPE SetTimestamp(ULONG tag, const kxSysAttrTimestampUTC *value) override;
    // IkxSysPropertyBag4
    HRESULT STDMETHODCALLTYPE Lock() override;
    HRESULT STDMETHODCALLTYPE Unlock() override;
    HRESULT STDMETHODCALLTYPE ClearChanged(ULONG tag, BOOL *othersStillChanged) override;
    HRESULT STDMETHODCALLTYPE MarkChanged(ULONG tag) override;

    // Replaces this bag's contents and change set by those of any bag, read through its
    // interfaces only. On failure the values copied so far stay.
    HRESULT CopyFrom(IkxSysPropertyBag *source);

private:
    using TagEnumerator = zu::com::CZUComPtr<IkxSysEnumPropertyTag>;

    template <class T> HRESULT store(ULONG tag, const T &payload);
    HRESULT addString(PropertyTable::Place place, ULONG tag, LPCOLESTR text);
    HRESULT replaceString(PropertyTable::Entry &entry, LPCOLESTR text);
    template <class T, class Read> HRESULT read(ULONG tag, Read &&readPayload);
    HRESULT enumerate(bool changedOnly, IkxSysEnumPropertyTag **out);
    IkxSysEnumPropertyTag *snapshotOf(bool changedOnly);
    void copyValuesInto(CkxDynamicPropertyBag &target);
    void copyTagsFrom(IkxSysPropertyBag *source, IkxSysPropertyBag3 *precise);
    void copyValueFrom(IkxSysPropertyBag *source, IkxSysPropertyBag3 *precise, ULONG tag);
    void replaceChangeSet(const SortedTagSet &changed);
    // Every change of the tag list or of the change set goes through these, so that the
    // snapshots below never outlive what they show.
    bool markChanged(PropertyTable::Entry &entry) noexcept { // whether it was not marked yet
        if (!table_.mark(entry))
            return false;
        changedSnapshot_.reset();
        return true;
    }
    bool unmarkChanged(PropertyTable::Entry &entry) noexcept;
    void clearChangeSet() noexcept;
    void tagsAddedOrRemoved() noexcept { tagsSnapshot_.reset(); }

    BagLock lock_;
    PropertyTable table_;
    LONG holdCount_ = 0;
    // Unwalked enumerators over the current tags and change set, made on demand; EnumTags and
    // EnumChangedTags hand out clones, which share the snapshot and keep it alive.
    TagEnumerator tagsSnapshot_;
    TagEnumerator changedSnapshot_;
};

// A new empty bag carrying one reference; throws E_OUTOFMEMORY (as a thrown HRESULT).
zu::com::CZUComObject<CkxDynamicPropertyBag> *createBag();

} // namespace zu::propertybag
