// The host's collector for ReportAllItems: keeps a reference to every bag it is handed.
#pragma once

#include "com/ComPtr.h"
#include "com/HostObject.h"

#include <mutex>
#include <vector>

namespace kxsys {

class ItemCollector final : public HostObject<IkxSysItemCollector> {
public:
    HRESULT STDMETHODCALLTYPE GetCount(ULONG *count) override;
    HRESULT STDMETHODCALLTYPE GetItem(ULONG index, IkxSysPropertyBag **bag) override;
    HRESULT STDMETHODCALLTYPE AddItem(IkxSysPropertyBag *bag) override;

    // The bags in the order they came.
    std::vector<ComPtr<IkxSysPropertyBag>> bags() const;

private:
    mutable std::mutex mutex_;
    std::vector<ComPtr<IkxSysPropertyBag>> bags_;
};

} // namespace kxsys
