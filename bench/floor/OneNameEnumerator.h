// The least a sink call needs for its names: one enumerator object, renamed for each change,
// that hands out a copy of its one name.
#pragma once

#include <cstring>

#include <winapi.h>

#include "floor/LeanTranslation.h"
#include "kxsys/kxSysInterfaces.h"

namespace bench {

class OneNameEnumerator final : public IkxSysEnumStringList {
public:
    void rename(uint32_t identifier) {
        name_ = LeanItemName(identifier);
        taken_ = false;
    }

    HRESULT STDMETHODCALLTYPE Next(ULONG count, BSTR *names, ULONG *fetched) override {
        ULONG given = 0;
        if (count > 0 && !taken_) {
            names[0] = SysAllocString(name_.units);
            given = names[0] != nullptr ? 1 : 0;
            taken_ = given == 1;
        }
        if (fetched != nullptr)
            *fetched = given;
        return given == count ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE Skip(ULONG count) override {
        const bool skipped = count > 0 && !taken_;
        taken_ = taken_ || skipped;
        return skipped && count == 1 ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE Reset() override {
        taken_ = false;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Clone(IkxSysEnumStringList **out) override {
        if (out != nullptr)
            *out = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void **out) override {
        if (out != nullptr)
            *out = nullptr;
        return E_NOINTERFACE;
    }
    // Lives on the floor's delivering thread for all its calls.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }

private:
    LeanItemName name_{0};
    bool taken_ = false;
};

} // namespace bench
