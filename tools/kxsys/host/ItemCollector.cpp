/*
 * Keeps the property bags the module reports, in order, behind a mutex that guards each access to
 * the list. AddItem fills it, and the host then takes them all through bags().
 */
#include "host/ItemCollector.h"

namespace kxsys {

HRESULT ItemCollector::GetCount(ULONG *count) {
    if (count == nullptr)
        return E_POINTER;
    std::lock_guard<std::mutex> guard(mutex_);
    *count = static_cast<ULONG>(bags_.size());
    return S_OK;
}

HRESULT ItemCollector::GetItem(ULONG index, IkxSysPropertyBag **bag) {
    if (bag == nullptr)
        return E_POINTER;
    *bag = nullptr;
    std::lock_guard<std::mutex> guard(mutex_);
    if (index >= bags_.size())
        return E_INVALIDARG;
    *bag = ComPtr<IkxSysPropertyBag>(bags_[index]).detach();
    return S_OK;
}

HRESULT ItemCollector::AddItem(IkxSysPropertyBag *bag) {
    if (bag == nullptr)
        return E_POINTER;
    // push_back can throw, and a C++ exception must not cross the COM boundary into the module, so
    // it becomes a status.
    try {
        std::lock_guard<std::mutex> guard(mutex_);
        bags_.push_back(ComPtr<IkxSysPropertyBag>(bag));
        return S_OK;
    } catch (...) {
        return E_OUTOFMEMORY;
    }
}

std::vector<ComPtr<IkxSysPropertyBag>> ItemCollector::bags() const {
    std::lock_guard<std::mutex> guard(mutex_);
    // Returns a copy made under the lock, so the caller can walk it while bags are still being
    // added.
    return bags_;
}

} // namespace kxsys
