// The machine-readable form: booleans and numbers as JSON values, identifiers as "{...}" strings,
// timestamps in ISO 8601, unknown tags under their hexadecimal number.
#pragma once

#include "host/ExpertIdentity.h"
#include "report/DeviceRecord.h"

#include <nlohmann/json.hpp>

namespace kxsys {

using Json = nlohmann::ordered_json;

Json identityJson(const ExpertIdentity &identity);

// {"item": "00001a2b", "properties": {"kTagVendorName": "...", ...}}
Json deviceJson(const DeviceRecord &device);

// {"expert": {...}, "devices": [...]}
Json reportJson(const ExpertIdentity &identity, const std::vector<DeviceRecord> &devices);

} // namespace kxsys
