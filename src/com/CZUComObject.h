// The most derived class of every component object: IUnknown for all of T's interfaces, creation
// in runtime memory and destruction on the last release.
#pragma once

#include <cstddef>

#include <winapi.h>

#include "com/LiveObjects.h"
#include "com/RuntimeAllocator.h"

namespace zu::com {

// T derives from its interfaces (leaving the IUnknown slots pure), from a CZUComObjectRootEx and
// lists its interfaces as `T::Interfaces` (see InterfaceTable.h). Overriding the IUnknown slots
// once here overrides them in every interface base; the compiler's this-adjusting thunks serve the
// secondary interfaces.
template <class T> class CZUComObject final : public T {
public:
    // A new object with a count of 0 in *out. Anything the construction throws is answered with
    // E_OUTOFMEMORY after the storage went back to the runtime.
    static HRESULT Create(CZUComObject **out) noexcept {
        if (out == nullptr)
            return E_POINTER;
        *out = nullptr;
        try {
            *out = new CZUComObject();
        } catch (...) {
            return E_OUTOFMEMORY;
        }
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void **out) override {
        return T::Interfaces::query(static_cast<T *>(this), iid, out);
    }

    ULONG STDMETHODCALLTYPE AddRef() override { return this->shownCount(this->internalAddRef()); }

    // At 0 the count is pinned before T's final-release step, so that references T's own clean-up
    // (or host code it waits for) takes and drops start no second destruction, tryAddRef is
    // refused, and T is still whole while that step runs. Only the step from 1 to 0 reaches 0.
    ULONG STDMETHODCALLTYPE Release() override {
        const LONG remaining = this->internalRelease();
        if (remaining == 0) {
            this->pinForFinalRelease();
            T::finalRelease();
            delete this;
            return 0;
        }
        return this->shownCount(remaining);
    }

    ULONG refCount() const noexcept { return ULONG(this->currentRefCount()); }

    static void *operator new(size_t bytes) { return runtimeAllocate(bytes); }
    static void operator delete(void *block) noexcept { runtimeFree(block); }

private:
    CZUComObject() { detail::noteObjectCreated(); }

    ~CZUComObject() {
        this->pinDuringDestruction();
        detail::noteObjectDestroyed();
    }
};

} // namespace zu::com
