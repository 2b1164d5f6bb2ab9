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

// The enumerator walks a snapshot of its own, so later changes of the bag do not show in it.
HRESULT CkxDynamicPropertyBag::enumerate(bool changedOnly, IkxSysEnumPropertyTag **out) {
    if (out == nullptr)
        return E_POINTER;
    *out = nullptr;
    return statusBoundary([&]() -> HRESULT {
        CzuLock guard(lock_);
        if (changedOnly ? changed_.empty() : values_.empty())
            return S_FALSE;
        struct SnapshotDeleter {
            void operator()(TagSet *set) const noexcept { zu::com::deleteRuntimeObject(set); }
        };
        std::unique_ptr<TagSet, SnapshotDeleter> snapshot(zu::com::newRuntimeObject<TagSet>());
        if (changedOnly) {
            *snapshot = changed_;
        } else {
            for (const auto &entry : values_)
                snapshot->emplace_hint(snapshot->end(), entry.first);
        }
        *out = zu::com::makePropertyTagEnumerator(snapshot.get());
        snapshot.release(); // the enumerator owns it now
        return S_OK;
    });
}

HRESULT CkxDynamicPropertyBag::HasTag(ULONG tag) {
    CzuLock guard(lock_);
    return values_.count(tag) != 0 ? S_OK : S_FALSE;
}

HRESULT CkxDynamicPropertyBag::GetType(ULONG tag, ULONG *type) {
    if (type == nullptr)
        return E_POINTER;
    CzuLock guard(lock_);
    const auto found = values_.find(tag);
    if (found == values_.end())
        return KXSYS_E_NO_TAG;
    *type = found->second->type;
    return S_OK;
}

HRESULT CkxDynamicPropertyBag::Remove(ULONG tag) {
    CzuLock guard(lock_);
    const auto found = values_.find(tag);
    if (found == values_.end())
        return KXSYS_E_NO_TAG;
    values_.erase(found);
    changed_.erase(tag);
    return S_OK;
}

HRESULT CkxDynamicPropertyBag::Clear() {
    CzuLock guard(lock_);
    for (auto &entry : values_) // values go in ascending tag order
        entry.second.reset();
    values_.clear();
    changed_.clear();
    return S_OK;
}

HRESULT CkxDynamicPropertyBag::ClearChanges() {
    CzuLock guard(lock_);
    if (changed_.empty())
        return S_FALSE;
    changed_.clear();
    return S_OK;
}

HRESULT CkxDynamicPropertyBag::ClearChanged(ULONG tag, BOOL *othersStillChanged) {
    CzuLock guard(lock_);
    HRESULT status = KXSYS_E_NO_TAG;
    if (values_.count(tag) != 0)
        status = changed_.erase(tag) != 0 ? S_OK : S_FALSE;
    if (othersStillChanged != nullptr)
        *othersStillChanged = changed_.empty() ? FALSE : TRUE;
    return status;
}

HRESULT CkxDynamicPropertyBag::MarkChanged(ULONG tag) {
    return statusBoundary([&]() -> HRESULT {
        CzuLock guard(lock_);
        if (values_.count(tag) == 0)
            return KXSYS_E_NO_TAG;
        changed_.insert(tag);
        return S_OK;
    });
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

void CkxDynamicPropertyBag::replaceChangeSet(TagSet &changed) {
    CzuLock guard(lock_);
    changed_.swap(changed);
}

} // namespace zu::propertybag
