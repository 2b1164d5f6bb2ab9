// A device read back from the form `kxsys get --json` writes, so that what a station published
// is shown and filtered as the station's own kxsys would show it.
#pragma once

#include "report/DeviceRecord.h"

#include <optional>
#include <string>
#include <string_view>

namespace kxsys::lab {

// A station's device message: the device, and the "station" and "since" added to it.
struct PublishedDevice {
    DeviceRecord device;
    std::string station;
    std::string since;
};

// {"item": ..., "properties": {NAME: value, ...}, "station": ..., "since": ...}, read in one
// pass without building a document: a named tag's value is read as its type, a tag given by
// number ("0x1234567") as its JSON kind. nullopt when the text is not JSON or not that form.
// Timestamps stay unread (std::monostate): no inventory column or condition needs them.
std::optional<PublishedDevice> readPublishedDevice(std::string_view payload);

} // namespace kxsys::lab
