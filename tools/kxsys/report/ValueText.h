// Values written as text: timestamps and, for the table, every property value.
#pragma once

#include "report/DeviceRecord.h"
#include "text/GuidText.h"

#include <string>

namespace kxsys {

// ISO 8601 in UTC, "2016-03-01T12:00:00Z"; a fraction of a second adds six digits, ".250000".
std::string timestampText(const kxSysAttrTimestampUTC &time);

// The value as the table shows it; unsigned numbers also in hexadecimal: "7546 (0x1D7A)".
std::string valueText(const PropertyValue &value);

} // namespace kxsys
