/*
 * Takes names from the module's list one at a time and calls the handler for each on the calling
 * thread, until Next yields no further item.
 */
#include "host/PlugPlaySink.h"

#include "com/BStr.h"

namespace kxsys {

HRESULT PlugPlaySink::OnDeviceChange(IkxSysExpert *expert, ULONG kind, IkxSysEnumStringList *names) {
    if (names == nullptr)
        return E_POINTER;
    try {
        for (;;) {
            BStr name;
            ULONG fetched = 0;
            if (names->Next(1, name.put(), &fetched) != S_OK || fetched != 1)
                break;
            handler_(expert, kind, name.wide());
        }
        return S_OK;
    } catch (...) {
        return E_FAIL;
    }
}

} // namespace kxsys
