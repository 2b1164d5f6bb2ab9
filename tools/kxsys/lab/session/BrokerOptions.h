// The options of every command that speaks to the lab's broker (`kxsys publish`, `kxsys lab`):
// --broker, --root, --station, the credentials, TLS and --keepalive, and their reading.
#pragma once

#include "options/Invocation.h"
#include "lab/session/BrokerAccess.h"

#include <optional>
#include <string>
#include <vector>

namespace kxsys::lab {

const std::vector<const CommandOption *> &brokerOptions();

// Each throws UsageError naming the fault.
BrokerAccess brokerAccess(const Invocation &invocation);
std::string rootTopic(const Invocation &invocation); // --root, default zuvornsys
std::string checkedStation(const std::string &name);
std::optional<std::string> stationOption(const Invocation &invocation); // --station, when given

} // namespace kxsys::lab
