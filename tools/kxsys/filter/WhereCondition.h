// --where NAME=VALUE: one condition a device must meet to be shown. NAME is a tag name as kxsys
// prints it (the value read as the tag's type reads it) or an inventory column.
#pragma once

#include "report/DeviceRecord.h"

#include <functional>
#include <string>
#include <vector>

namespace kxsys {

struct WhereCondition {
    std::string text; // as given, NAME=VALUE
    std::function<bool(const DeviceRecord &)> holds;
};

// Throws UsageError naming the fault: no "=", an unknown NAME, or a VALUE that does not parse
// as NAME's type. otherNames are the names the command reads itself before asking here (the
// lab's station and state): the message for an unknown name lists them too.
WhereCondition parseWhereCondition(const std::string &text, const std::vector<std::string> &otherNames = {});

// True when every condition holds (and so when there is none).
bool meetsAll(const std::vector<WhereCondition> &conditions, const DeviceRecord &device);

// The devices that meet every condition, in their order.
std::vector<DeviceRecord> devicesMeeting(const std::vector<WhereCondition> &conditions,
                                         std::vector<DeviceRecord> devices);

} // namespace kxsys
