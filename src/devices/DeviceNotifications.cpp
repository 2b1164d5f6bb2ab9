// The expert's handlers for the device tree's insertion and removal notifications. They run on
// the runtime's threads: nothing may escape them. Lock order: inventory, then change queue.
#include <exception>
#include <optional>

#include "brindle/CzuLock.h"
#include "devices/ItemName.h"
#include "devices/NodeAttributes.h"
#include "devices/ReportingRule.h"
#include "expert/ZUVORNSysApiExpert.h"

namespace zu::expert {
namespace {

// Queues a record and wakes the worker when the record is the only one: the worker drains the
// queue to its end after every wake-up, so records behind another are delivered without a wake-up
// of their own. A record that cannot be made or queued is dropped; the inventory has already been
// brought up to date by then.
void queueChange(ChangeQueue &changes, ULONG kind, uint32_t identifier, bool signalEvenIfDropped) {
    bool wake = signalEvenIfDropped;
    try {
        wake = changes.push(ChangeRecord{kind, zu::devices::makeItemName(identifier)});
    } catch (...) {
    }
    if (wake)
        changes.signal();
}

} // namespace

void ZUVORNSysApiExpert::onDeviceInserted(iDeviceNode *node) {
    try {
        if (!zu::devices::isReportable(*node))
            return;
        const uint32_t identifier = zu::devices::valueOf(*node, zu::devices::value::kIdentifier);
        Brindle::CzuLock guard(inventory_.lock());
        inventory_.append(node, identifier);
        if (sink_)
            queueChange(changes_, kxSysDeviceInserted, identifier, false);
    } catch (...) {
        // Out of memory (the node is not listed) or a failed lock: the notification is dropped.
    }
}

// By identity, whatever the filter says now: the runtime frees the node after this returns, so a
// node left listed would be read after it is gone.
void ZUVORNSysApiExpert::onDeviceRemoved(iDeviceNode *node) {
    try {
        Brindle::CzuLock guard(inventory_.lock());
        const std::optional<uint32_t> identifier = inventory_.removeAll(node);
        if (identifier && sink_)
            queueChange(changes_, kxSysDeviceRemoved, *identifier, true);
    } catch (...) {
    }
}

} // namespace zu::expert
