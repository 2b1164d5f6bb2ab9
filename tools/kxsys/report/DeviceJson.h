// A device's JSON form, written and read here against one table of member names:
//   {"item": "00001a2b", "properties": {"kTagVendorName": "...", "0x1234567": 5, ...}}
// as `kxsys get --json` prints it; a station's message adds "station" and "since".
// Values: booleans and numbers as JSON values, identifiers as "{...}" strings, timestamps in
// ISO 8601, tags without a name under their hexadecimal number.
#pragma once

#include "report/DeviceRecord.h"
#include "report/Json.h"

#include <optional>
#include <string>
#include <string_view>

namespace kxsys {

// The member names of the form.
struct DeviceJsonFields {
    static constexpr const char *item = "item";
    static constexpr const char *properties = "properties";
    static constexpr const char *station = "station"; // a station's message only
    static constexpr const char *since = "since";     // a station's message only: when it saw the device arrive
};

// {"item": ..., "properties": {...}}
Json deviceJson(const DeviceRecord &device);

// A device read back from its form.
struct DeviceFromJson {
    DeviceRecord device;
    std::string station;              // "" when absent
    std::string since;                // "" when absent
};

// Read in one pass without building a document: a named tag's value is read as its type, a tag
// given by number ("0x1234567") as its JSON kind; other members are skipped. nullopt when the
// text is not JSON or not the form. Timestamps stay unread (std::monostate): no inventory column
// or condition needs them, and the properties' text keeps them.
std::optional<DeviceFromJson> readDeviceJson(std::string_view text);

// The "properties" object's text as written, in a form readDeviceJson read: a walk over its
// strings and brackets, no second parse. Points into text.
std::string_view devicePropertiesText(std::string_view text);

} // namespace kxsys
