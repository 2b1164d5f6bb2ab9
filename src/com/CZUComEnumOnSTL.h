// An enumerator as a component object: the walking logic, the reference-count root and Clone.
// Used as it is, it is the clone class, which never owns its container.
#pragma once

#include <winapi.h>

#include "com/CZUComObject.h"
#include "com/CZUComObjectRoot.h"
#include "com/IZUEnumOnSTLImpl.h"
#include "com/InterfaceTable.h"

namespace zu::com {

template <class Interface, class Element, class Copy, class Container, class ThreadModel>
class CZUComEnumOnSTL : public IZUEnumOnSTLImpl<Interface, Element, Copy, Container>,
                        public CZUComObjectRootEx<ThreadModel> {
    using Walker = IZUEnumOnSTLImpl<Interface, Element, Copy, Container>;

public:
    using Interfaces = InterfaceList<Answers<Interface>>;

    // The clone walks the same container from the same position; it keeps alive whoever keeps the
    // container alive: the source's owner, or the source itself when that owns the container.
    HRESULT STDMETHODCALLTYPE Clone(Interface **out) override {
        if (out == nullptr)
            return E_POINTER;
        *out = nullptr;
        CZUComObject<CZUComEnumOnSTL> *clone = nullptr;
        const HRESULT created = CZUComObject<CZUComEnumOnSTL>::Create(&clone);
        if (FAILED(created))
            return created;
        IUnknown *keeper = this->owner_ != nullptr ? this->owner_ : static_cast<Interface *>(this);
        clone->walk(keeper, this->collection_, this->position_);
        const HRESULT answered = clone->QueryInterface(interfaceId<Interface>(), reinterpret_cast<void **>(out));
        if (FAILED(answered)) {
            clone->AddRef();
            clone->Release();
        }
        return answered;
    }
};

} // namespace zu::com
