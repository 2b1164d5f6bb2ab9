// One message of the lab read: a station's status, its last connection's online status (its
// session record), one of its devices, a device topic cleared, or junk that some other writer
// left under the root.
#pragma once

#include "lab/codec/LabTopics.h"
#include "lab/codec/MessageLimits.h"
#include "lab/codec/StatusFromJson.h"
#include "lab/codec/LabDevice.h"
#include "report/DeviceRecord.h"

#include <optional>
#include <string>
#include <string_view>

namespace kxsys::lab {

struct LabMessage {
    enum class Kind { Junk, Status, Session, Device, DeviceCleared, Other };
    Kind kind = Kind::Other;
    std::string station;  // Junk too, when its topic names one: warnings are bounded per station
    std::string item;
    StationStatus status; // Kind::Status, Kind::Session
    LabDevice device;     // Kind::Device
    std::string warning;  // Kind::Junk: what is wrong, naming the topic (escaped, bounded)
};

// The device a lab device's properties describe, read back for conditions on them; nullopt when
// they do not read (they did when the message was taken).
std::optional<DeviceRecord> labDeviceRecord(const LabDevice &device);

// Reads a message under root. Pure: any thread may read messages at once. Events and other
// station topics that are not shown are Kind::Other. A payload beyond the limits, and one that
// memory does not suffice to read, is junk: skipped, with a warning.
// Without the properties a device's properties text stays empty: no outlet reads it then.
enum class PropertiesText { Keep, Drop };
LabMessage readLabMessage(const std::string &root, std::string_view topic, std::string_view payload,
                          PropertiesText properties = PropertiesText::Keep, const MessageLimits &limits = {});

} // namespace kxsys::lab
