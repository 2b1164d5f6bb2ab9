// A collector that the test owns (on the stack or as a member): it counts no references, answers
// no interface query and offers no items back, so that a test's collector says only what it does
// with the bags it is handed.
#pragma once

#include <winapi.h>

#include "kxsys/kxSysInterfaces.h"

class TestItemCollector : public IkxSysItemCollector {
public:
    HRESULT STDMETHODCALLTYPE GetCount(ULONG *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetItem(ULONG, IkxSysPropertyBag **) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void **out) override {
        if (out != nullptr)
            *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
};
