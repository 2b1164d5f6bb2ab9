#include "propertybag/CkxDynamicPropertyBag.h"

#include <memory>

#include "brindle/CzuLock.h"
#include "com/StatusBoundary.h"
#include "com/CkxSysEnumPropertyTagsSTL.h"

namespace zu::propertybag {

using Brindle::CzuLock;
using zu::com::statusBoundary;

// Nothing can hold the lock of a bag whose last reference went: the table frees its strings and
// its block itself, in ascending tag order, and the snapshots let go of their enumerators.
CkxDynamicPropertyBag::~CkxDynamicPropertyBag() = default;

HRESULT CkxDynamicPropertyBag::EnumTags(IkxSysEnumPropertyTag **out) { return enumerate(false, out); }

HRESULT CkxDynamicPropertyBag::EnumChangedTags(IkxSysEnumPropertyTag **out) { return enumerate(true, out); }

// Each caller gets an enumerator of its own at the first tag; later changes of the bag do not
// show in it, because they drop the snapshot rather than change it.
HRESULT CkxDynamicPropertyBag::enumerate(bool changedOnly, IkxSysEnumPropertyTag **out) {
    if (out == nullptr)
        return E_POINTER;
    *out = nullptr;
    return statusBoundary([&]() -> HRESULT {
        CzuLock guard(lock_);
        if (changedOnly ? !table_.holdsMarks() : !table_.holdsValues())
            return S_FALSE;
        return snapshotOf(changedOnly)->Clone(out);
    });
}

// The bag keeps the snapshot's reference; the caller uses it under the lock.
IkxSysEnumPropertyTag *CkxDynamicPropertyBag::snapshotOf(bool changedOnly) {
    TagEnumerator &snapshot = changedOnly ? changedSnapshot_ : tagsSnapshot_;
    if (snapshot)
        return snapshot.get();
    zu::com::OwnedTagSet tags = zu::com::makeRuntimeObject<zu::com::TagSet>();
    tags->reserve(changedOnly ? table_.markCount() : table_.valueCount());
    for (const PropertyTable::Entry &entry : table_)
        if (changedOnly ? entry.changed() : entry.holdsValue())
            tags->push_back(entry.tag());
    snapshot = TagEnumerator::attach(zu::com::makePropertyTagEnumerator(std::move(tags)));
    return snapshot.get();
}

HRESULT CkxDynamicPropertyBag::HasTag(ULONG tag) {
    CzuLock guard(lock_);
    return table_.findValue(tag) != nullptr ? S_OK : S_FALSE;
}

HRESULT CkxDynamicPropertyBag::GetType(ULONG tag, ULONG *type) {
    if (type == nullptr)
        return E_POINTER;
    CzuLock guard(lock_);
    const PropertyTable::Entry *entry = table_.findValue(tag);
    if (entry == nullptr)
        return KXSYS_E_NO_TAG;
    *type = entry->type();
    return S_OK;
}

HRESULT CkxDynamicPropertyBag::Remove(ULONG tag) {
    CzuLock guard(lock_);
    PropertyTable::Entry *entry = table_.findValue(tag);
    if (entry == nullptr)
        return KXSYS_E_NO_TAG;
    if (entry->changed())
        changedSnapshot_.reset();
    table_.remove(*entry);
    tagsAddedOrRemoved();
    return S_OK;
}

HRESULT CkxDynamicPropertyBag::Clear() {
    CzuLock guard(lock_);
    if (table_.holdsValues())
        tagsAddedOrRemoved();
    if (table_.holdsMarks())
        changedSnapshot_.reset();
    table_.clear();
    return S_OK;
}

HRESULT CkxDynamicPropertyBag::ClearChanges() {
    CzuLock guard(lock_);
    if (!table_.holdsMarks())
        return S_FALSE;
    clearChangeSet();
    return S_OK;
}

HRESULT CkxDynamicPropertyBag::ClearChanged(ULONG tag, BOOL *othersStillChanged) {
    CzuLock guard(lock_);
    HRESULT status = KXSYS_E_NO_TAG;
    if (PropertyTable::Entry *entry = table_.findValue(tag))
        status = unmarkChanged(*entry) ? S_OK : S_FALSE;
    if (othersStillChanged != nullptr)
        *othersStillChanged = table_.holdsMarks() ? TRUE : FALSE;
    return status;
}

// A mark is a bit of the tag's entry: marking needs no memory.
HRESULT CkxDynamicPropertyBag::MarkChanged(ULONG tag) {
    CzuLock guard(lock_);
    PropertyTable::Entry *entry = table_.findValue(tag);
    if (entry == nullptr)
        return KXSYS_E_NO_TAG;
    markChanged(*entry);
    return S_OK;
}

bool CkxDynamicPropertyBag::unmarkChanged(PropertyTable::Entry &entry) noexcept {
    if (!table_.unmark(entry))
        return false;
    changedSnapshot_.reset();
    return true;
}

void CkxDynamicPropertyBag::clearChangeSet() noexcept {
    table_.unmarkAll();
    changedSnapshot_.reset();
}

void CkxDynamicPropertyBag::replaceChangeSet(const SortedTagSet &changed) {
    CzuLock guard(lock_);
    table_.markExactly(changed);
    changedSnapshot_.reset();
}

// The extra acquisition stays with the calling thread until its Unlock; the section is
// re-entrant, so that thread keeps full use of the bag meanwhile.
HRESULT CkxDynamicPropertyBag::Lock() {
    CzuLock guard(lock_);
    if (lock_.lock(-1))
        ++holdCount_;
    return S_OK;
}

HRESULT CkxDynamicPropertyBag::Unlock() {
    CzuLock guard(lock_);
    if (holdCount_ == 0)
        return E_FAIL;
    --holdCount_;
    lock_.unlock();
    return S_OK;
}

} // namespace zu::propertybag
