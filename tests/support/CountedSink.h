// A plug-and-play sink that lives on the stack or in the test and only counts its references, so
// that the test can check that every reference it hands out comes back. It answers no interface
// query; a test's sink adds what it does with the changes.
#pragma once

#include <atomic>

#include <winapi.h>

#include "kxsys/kxSysInterfaces.h"

class CountedSink : public IkxSysExpertPlugPlaySink {
public:
    ULONG refCount() const { return references_.load(); }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void **out) override {
        if (out != nullptr)
            *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override { return --references_; }

protected:
    ~CountedSink() = default;

    std::atomic<ULONG> references_{0};
};
