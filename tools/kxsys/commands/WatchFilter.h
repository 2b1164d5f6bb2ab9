// Which of watch's events pass its --where conditions: arrivals whose properties meet them all,
// and removals of items that met them (at the start or when they arrived).
#pragma once

#include "filter/WhereCondition.h"

#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace kxsys {

class WatchFilter {
public:
    WatchFilter(std::vector<WhereCondition> conditions, const std::vector<DeviceRecord> &present);

    // device is empty when the arrived device could no longer be read; only an unfiltered watch
    // shows such an arrival.
    bool admitsArrival(const std::string &item, const std::optional<DeviceRecord> &device);
    bool admitsRemoval(const std::string &item);

private:
    std::vector<WhereCondition> conditions_;
    std::mutex mutex_;
    std::set<std::string> matched_; // items present that met the conditions
};

} // namespace kxsys
