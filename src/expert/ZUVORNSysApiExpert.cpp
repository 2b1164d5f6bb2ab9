#include "expert/ZUVORNSysApiExpert.h"

#include "expert/VersionText.h"
#include "runtime/tSSVersion.h"

namespace zu::expert {

// Initialisers of the inventory and the observers belong before controller_ (member order).
ZUVORNSysApiExpert::ZUVORNSysApiExpert() : versionText_(formVersionText(vornGetCurrentVersion())) {}

ZUVORNSysApiExpert::~ZUVORNSysApiExpert() {
    withdrawForDestruction();
    if (observersRegistered_)
        Stop();
}

} // namespace zu::expert
