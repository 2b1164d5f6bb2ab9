/*
 * Hands each notification to the tracking on the calling thread, except a null node, which
 * onDeviceInserted would dereference.
 */
#include "expert/DeviceObservers.h"

#include "expert/DeviceTracking.h"

void tDevObserverDeviceInserted::notify(iDeviceNode *node) noexcept {
    if (node != nullptr)
        tracking_.onDeviceInserted(node);
}

void tDevObserverDeviceRemoved::notify(iDeviceNode *node) noexcept {
    if (node != nullptr)
        tracking_.onDeviceRemoved(node);
}
