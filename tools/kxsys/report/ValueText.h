// Values written as text: identifiers, timestamps and, for the table, every property value.
#pragma once

#include "report/DeviceRecord.h"

#include <string>

namespace kxsys {

// "{0BE8EF24-2B06-40ED-8087-1A695CC0684D}"
std::string guidText(const GUID &id);

// ISO 8601 in UTC, "2016-03-01T12:00:00Z"; a fraction of a second adds six digits, ".250000".
std::string timestampText(const kxSysAttrTimestampUTC &time);

// The value as the table shows it; unsigned numbers also in hexadecimal: "7546 (0x1D7A)".
std::string valueText(const PropertyValue &value);

} // namespace kxsys
