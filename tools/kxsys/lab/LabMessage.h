// One message of the lab read: a station's status, one of its devices (as its inventory line),
// a device topic cleared, or junk that some other writer left under the root.
#pragma once

#include "filter/WhereCondition.h"
#include "lab/LabTopics.h"
#include "lab/MessageLimits.h"
#include "lab/StatusFromJson.h"
#include "report/Inventory.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kxsys::lab {

using InventoryLine = std::array<std::string, kInventoryColumns.size()>;

struct LabMessage {
    enum class Kind { Junk, Status, Device, DeviceCleared, Other };
    Kind kind = Kind::Other;
    std::string station;
    std::string item;
    StationStatus status;   // Kind::Status
    InventoryLine line;     // Kind::Device
    bool meetsConditions = true; // Kind::Device: the device conditions hold
    std::string warning;    // Kind::Junk: what is wrong, naming the topic
};

// Reads a message under root. Pure: any thread may read messages at once. Events and other
// station topics that are not shown are Kind::Other. A payload beyond the limits, and one that
// memory does not suffice to read, is junk: skipped, with a warning.
LabMessage readLabMessage(const std::string &root, std::string_view topic, std::string_view payload,
                          const std::vector<WhereCondition> &deviceConditions, const MessageLimits &limits = {});

} // namespace kxsys::lab
