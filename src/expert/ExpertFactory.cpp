#include "expert/ExpertFactory.h"

#include "com/ComCreate.h"
#include "com/StatusBoundary.h"
#include "expert/FinishedControllers.h"
#include "expert/ZUVORNSysApiExpert.h"
#include "runtime/RuntimeLibrary.h"
#include "runtime/tSSVersion.h"

namespace zu::expert {
namespace {

bool runtimeIsRecentEnough() { return vornCompareVersion(vornGetCurrentVersion(), kMinimumRuntimeVersion) >= 0; }

} // namespace

HRESULT createGatedExpert(IkxSysExpert **out) noexcept {
    if (out == nullptr)
        return E_POINTER;
    *out = nullptr;
    return zu::com::statusBoundary([out] {
        // Nothing may call into the runtime before it is known to load and to be complete.
        if (zu::runtime::bindRuntime() == nullptr || !runtimeIsRecentEnough())
            return E_FAIL;
        destroyFinishedController(); // a host thread that may wait
        *out = zu::com::createReferenced<ZUVORNSysApiExpert>();
        return S_OK;
    });
}

} // namespace zu::expert
