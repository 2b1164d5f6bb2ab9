// IkxSysExpert slots 7-12 and the inventory handlers. Device tracking is not built yet: every
// operation answers E_NOTIMPL and the handlers ignore the node.
#include "expert/ZUVORNSysApiExpert.h"

namespace zu::expert {

HRESULT STDMETHODCALLTYPE ZUVORNSysApiExpert::Start() { return E_NOTIMPL; }

HRESULT STDMETHODCALLTYPE ZUVORNSysApiExpert::Stop() { return E_NOTIMPL; }

HRESULT STDMETHODCALLTYPE ZUVORNSysApiExpert::ReportAllItems(IkxSysItemCollector *) { return E_NOTIMPL; }

HRESULT STDMETHODCALLTYPE ZUVORNSysApiExpert::EnumItemNames(IkxSysEnumStringList **out) {
    if (out != nullptr)
        *out = nullptr;
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE ZUVORNSysApiExpert::GetItemProperties(LPCOLESTR, IkxSysPropertyBag **out) {
    if (out != nullptr)
        *out = nullptr;
    return E_NOTIMPL;
}

// Reserved by the host contract: answers E_NOTIMPL and touches nothing.
HRESULT STDMETHODCALLTYPE ZUVORNSysApiExpert::Reserved12(ULONG, ULONG, ULONG, ULONG, ULONG) { return E_NOTIMPL; }

void ZUVORNSysApiExpert::onDeviceInserted(iDeviceNode *) {}

void ZUVORNSysApiExpert::onDeviceRemoved(iDeviceNode *) {}

} // namespace zu::expert
