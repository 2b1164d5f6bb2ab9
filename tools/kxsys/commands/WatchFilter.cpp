/*
 * Remembers by item name which devices met the conditions, because a removed device can no longer
 * be read and tested. Arrivals add names and removals take them out, both under the mutex. Without
 * conditions every event passes and the set is not consulted.
 */
#include "commands/WatchFilter.h"

namespace kxsys {

WatchFilter::WatchFilter(std::vector<WhereCondition> conditions, const std::vector<DeviceRecord> &present)
    : conditions_(std::move(conditions)) {
    for (const DeviceRecord &device : present)
        if (meetsAll(conditions_, device))
            matched_.insert(device.item);
}

bool WatchFilter::admitsArrival(const std::string &item, const std::optional<DeviceRecord> &device) {
    if (conditions_.empty())
        return true;
    if (!device || !meetsAll(conditions_, *device))
        return false;
    std::lock_guard<std::mutex> guard(mutex_);
    matched_.insert(item);
    return true;
}

bool WatchFilter::admitsRemoval(const std::string &item) {
    if (conditions_.empty())
        return true;
    std::lock_guard<std::mutex> guard(mutex_);
    // erase gives 1 for a remembered name and 0 otherwise, so a second removal of the same item is
    // not admitted.
    return matched_.erase(item) > 0;
}

} // namespace kxsys
