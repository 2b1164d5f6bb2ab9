// The two observers registered with the device tree. Members of the tracking, never allocated by
// themselves; each forwards its notification to the tracking's handler.
#pragma once

#include "runtime/iDevObserver.h"

namespace zu::expert {
class DeviceTracking;
}

class tDevObserverDeviceInserted final : public iDevObserverDeviceInserted {
public:
    explicit tDevObserverDeviceInserted(zu::expert::DeviceTracking &tracking) : tracking_(tracking) {}
    // Runs on a runtime thread: nothing escapes it.
    void notify(iDeviceNode *node) noexcept override;

private:
    zu::expert::DeviceTracking &tracking_;
};

class tDevObserverDeviceRemoved final : public iDevObserverDeviceRemoved {
public:
    explicit tDevObserverDeviceRemoved(zu::expert::DeviceTracking &tracking) : tracking_(tracking) {}
    void notify(iDeviceNode *node) noexcept override;

private:
    zu::expert::DeviceTracking &tracking_;
};
