// A device read back from the form `kxsys get --json` writes, so that what a station published
// is shown and filtered as the station's own kxsys would show it.
#pragma once

#include "report/DeviceRecord.h"
#include "report/JsonOutput.h"

#include <optional>

namespace kxsys::lab {

// {"item": ..., "properties": {NAME: value, ...}}: a named tag's value is read as its type,
// a tag given by number ("0x1234567") as its JSON kind. nullopt when the form is not that.
// Timestamps stay unread (std::monostate): no inventory column or condition needs them.
std::optional<DeviceRecord> deviceFromJson(const Json &json);

} // namespace kxsys::lab
