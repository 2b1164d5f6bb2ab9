#include "expert/ZUVORNSysApiExpert.h"

#include "com/CZUComPtr.h"
#include "expert/VersionText.h"
#include "runtime/tSSVersion.h"

namespace zu::expert {

// Initialisers of the inventory, the notifier and the tracking belong before the version text
// (member order).
ZUVORNSysApiExpert::ZUVORNSysApiExpert() : versionText_(formVersionText(vornGetCurrentVersion())) {}

// No sink call starts once the last reference went; then no runtime thread may reach the observers.
void ZUVORNSysApiExpert::finalRelease() noexcept {
    notifier_.close();
    tracking_.stop();
}

// Releasing the sink it replaces runs host code, which may let go of the expert (a sink that owns
// it): the expert holds itself until Advise is done with it (see brindle/LockOrder.h).
HRESULT STDMETHODCALLTYPE ZUVORNSysApiExpert::Advise(IkxSysExpertPlugPlaySink *sink) {
    const zu::com::CZUComPtr<IkxSysExpert> heldDuringCallOuts(this);
    return notifier_.advise(sink);
}

} // namespace zu::expert
