// The machine-readable form: booleans and numbers as JSON values, identifiers as "{...}" strings,
// timestamps in ISO 8601, unknown tags under their hexadecimal number. A device's own form, both
// ways, is report/DeviceJson.h.
#pragma once

#include "host/ExpertIdentity.h"
#include "report/DeviceJson.h"
#include "report/DeviceRecord.h"
#include "report/Json.h"

namespace kxsys {

Json identityJson(const ExpertIdentity &identity);

// {"expert": {...}, "devices": [...]}
Json reportJson(const ExpertIdentity &identity, const std::vector<DeviceRecord> &devices);

} // namespace kxsys
