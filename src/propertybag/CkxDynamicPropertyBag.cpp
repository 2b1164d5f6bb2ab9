#include "propertybag/CkxDynamicPropertyBag.h"

#include <memory>

#include "brindle/CzuLock.h"
#include "com/CkxSysEnumPropertyTagsSTL.h"
#include "com/StatusBoundary.h"

namespace zu::propertybag {

using Brindle::CzuLock;
using zu::com::statusBoundary;

CkxDynamicPropertyBag::~CkxDynamicPropertyBag() { Clear(); }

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
        if (changedOnly ? changed_.empty() : values_.empty())
            return S_FALSE;
        return snapshotOf(changedOnly)->Clone(out);
    });
}

CkxDynamicPropertyBag::TagEnumerator CkxDynamicPropertyBag::snapshotOf(bool changedOnly) {
    TagEnumerator &snapshot = changedOnly ? changedSnapshot_ : tagsSnapshot_;
    if (snapshot)
        return snapshot;
    struct TagSetDeleter {
        void operator()(zu::com::TagSet *set) const noexcept { zu::com::deleteRuntimeObject(set); }
    };
    std::unique_ptr<zu::com::TagSet, TagSetDeleter> tags(zu::com::newRuntimeObject<zu::com::TagSet>());
    if (changedOnly) {
        changed_.copyInto(*tags);
    } else {
        for (const auto &entry : values_)
            tags->emplace_hint(tags->end(), entry.first);
    }
    snapshot = TagEnumerator::attach(zu::com::makePropertyTagEnumerator(tags.get()));
    tags.release(); // the enumerator owns it now
    return snapshot;
}

HRESULT CkxDynamicPropertyBag::HasTag(ULONG tag) {
    CzuLock guard(lock_);
    return values_.contains(tag) ? S_OK : S_FALSE;
}

HRESULT CkxDynamicPropertyBag::GetType(ULONG tag, ULONG *type) {
    if (type == nullptr)
        return E_POINTER;
    CzuLock guard(lock_);
    const CkxPropertyValue *value = values_.find(tag);
    if (value == nullptr)
        return KXSYS_E_NO_TAG;
    *type = value->type;
    return S_OK;
}

HRESULT CkxDynamicPropertyBag::Remove(ULONG tag) {
    CzuLock guard(lock_);
    const auto slot = values_.slotOf(tag);
    if (!values_.isAt(slot, tag))
        return KXSYS_E_NO_TAG;
    values_.erase(slot);
    tagsAddedOrRemoved();
    unmarkChanged(tag);
    return S_OK;
}

HRESULT CkxDynamicPropertyBag::Clear() {
    CzuLock guard(lock_);
    if (!values_.empty()) {
        values_.clear();
        tagsAddedOrRemoved();
    }
    clearChangeSet();
    return S_OK;
}

HRESULT CkxDynamicPropertyBag::ClearChanges() {
    CzuLock guard(lock_);
    if (changed_.empty())
        return S_FALSE;
    clearChangeSet();
    return S_OK;
}

HRESULT CkxDynamicPropertyBag::ClearChanged(ULONG tag, BOOL *othersStillChanged) {
    CzuLock guard(lock_);
    HRESULT status = KXSYS_E_NO_TAG;
    if (values_.contains(tag))
        status = unmarkChanged(tag) ? S_OK : S_FALSE;
    if (othersStillChanged != nullptr)
        *othersStillChanged = changed_.empty() ? FALSE : TRUE;
    return status;
}

HRESULT CkxDynamicPropertyBag::MarkChanged(ULONG tag) {
    return statusBoundary([&]() -> HRESULT {
        CzuLock guard(lock_);
        if (!values_.contains(tag))
            return KXSYS_E_NO_TAG;
        markChanged(tag);
        return S_OK;
    });
}

bool CkxDynamicPropertyBag::markChanged(ULONG tag) {
    if (!changed_.insert(tag))
        return false;
    changedSnapshot_.reset();
    return true;
}

bool CkxDynamicPropertyBag::unmarkChanged(ULONG tag) {
    if (!changed_.erase(tag))
        return false;
    changedSnapshot_.reset();
    return true;
}

void CkxDynamicPropertyBag::clearChangeSet() noexcept {
    changed_.clear();
    changedSnapshot_.reset();
}

void CkxDynamicPropertyBag::replaceChangeSet(SortedTagSet &changed) {
    CzuLock guard(lock_);
    changed_.swap(changed);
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
