// Base of the component objects kxsys hands to the module (collector, sink). The class names its
// interfaces once, as template arguments; QueryInterface answers exactly those and IUnknown.
// Objects live on the heap and delete themselves on their last Release.
#pragma once

#include "com/InterfaceTraits.h"

#include <atomic>

namespace kxsys {

template <class Primary, class... Others> class HostObject : public Primary, public Others... {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void **out) override {
        if (out == nullptr)
            return E_POINTER;
        *out = nullptr;
        if (IsEqualIID(iid, interfaceId<IUnknown>()))
            *out = static_cast<Primary *>(this);
        else
            findInterface<Primary, Others...>(iid, out);
        if (*out == nullptr)
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++count_; }
    ULONG STDMETHODCALLTYPE Release() override {
        ULONG left = --count_;
        if (left == 0)
            delete this;
        return left;
    }

protected:
    HostObject() = default;
    virtual ~HostObject() = default;

private:
    template <class First, class... Rest> void findInterface(REFIID iid, void **out) {
        if (IsEqualIID(iid, interfaceId<First>()))
            *out = static_cast<First *>(this);
        else if constexpr (sizeof...(Rest) > 0)
            findInterface<Rest...>(iid, out);
    }

    std::atomic<ULONG> count_{1};
};

} // namespace kxsys
