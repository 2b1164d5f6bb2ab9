// What the tracking does with the device tree's insertion and removal notifications. They run on
// the runtime's threads: nothing may escape them.
#include <exception>
#include <optional>

#include "brindle/CzuLock.h"
#include "devices/DeviceInventory.h"
#include "devices/NodeAttributes.h"
#include "devices/ReportingRule.h"
#include "expert/ChangeNotifier.h"
#include "expert/DeviceTracking.h"
#include "kxsys/kxSysTypes.h"

namespace zu::expert {

void DeviceTracking::onDeviceInserted(iDeviceNode *node) noexcept {
    try {
        // Decided under the lock, since the one vendor text serves every insertion.
        const Brindle::CzuLock guard = inventory_.lock();
        if (!admitsInsertions_)
            return; // Stop has begun: the observers are on their way out
        if (!zu::devices::isReportable(*node, vendorText_))
            return;
        const uint32_t identifier = zu::devices::valueOf(*node, zu::devices::value::kIdentifier);
        inventory_.append(node, identifier);
        notifier_.noteChange(kxSysDeviceInserted, identifier, false);
    } catch (...) {
        // Out of memory (the node is not listed, or its vendor text could not be read whole) or a
        // failed lock: the notification is dropped, and a Start under way fails for it.
        unlisted_.fetch_add(1);
    }
}

// By identity, whatever the filter says now: the runtime frees the node after this returns, so a
// node left listed would be read after it is gone. The identifier it reads now only says where
// the inventory looks first. A dropped record still wakes the worker.
void DeviceTracking::onDeviceRemoved(iDeviceNode *node) noexcept {
    try {
        const uint32_t readNow = zu::devices::valueOf(*node, zu::devices::value::kIdentifier);
        const Brindle::CzuLock guard = inventory_.lock();
        if (const std::optional<uint32_t> identifier = inventory_.removeAll(node, readNow))
            notifier_.noteChange(kxSysDeviceRemoved, *identifier, true);
    } catch (...) {
    }
}

} // namespace zu::expert
