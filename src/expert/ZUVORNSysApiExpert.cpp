#include "expert/ZUVORNSysApiExpert.h"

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

HRESULT STDMETHODCALLTYPE ZUVORNSysApiExpert::Advise(IkxSysExpertPlugPlaySink *sink) { return notifier_.advise(sink); }

} // namespace zu::expert
