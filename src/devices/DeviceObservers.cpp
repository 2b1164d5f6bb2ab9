/*
 * Forwards device notifications to the expert on the calling thread, dropping null nodes because
 * onDeviceInserted dereferences its argument.
 */
#include "devices/DeviceObservers.h"

#include "expert/ZUVORNSysApiExpert.h"

void tDevObserverDeviceInserted::notify(iDeviceNode *node) noexcept {
    if (node != nullptr)
        expert_->onDeviceInserted(node);
}

void tDevObserverDeviceRemoved::notify(iDeviceNode *node) noexcept {
    if (node != nullptr)
        expert_->onDeviceRemoved(node);
}
