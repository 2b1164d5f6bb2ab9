// The two observers the expert registers with the device tree. Members of the expert, never
// allocated by themselves; each forwards its notification to the expert's handler.
#pragma once

#include "runtime/iDevObserver.h"

namespace zu::expert {
class ZUVORNSysApiExpert;
}

class tDevObserverDeviceInserted final : public iDevObserverDeviceInserted {
public:
    explicit tDevObserverDeviceInserted(zu::expert::ZUVORNSysApiExpert *expert) : expert_(expert) {}
    // Runs on a runtime thread: nothing escapes it.
    void notify(iDeviceNode *node) noexcept override;

private:
    zu::expert::ZUVORNSysApiExpert *expert_;
};

class tDevObserverDeviceRemoved final : public iDevObserverDeviceRemoved {
public:
    explicit tDevObserverDeviceRemoved(zu::expert::ZUVORNSysApiExpert *expert) : expert_(expert) {}
    void notify(iDeviceNode *node) noexcept override;

private:
    zu::expert::ZUVORNSysApiExpert *expert_;
};
