// A client identifier of its own for every connection, so that two programs never take over
// each other's session, whatever names they give.
#pragma once

#include <string>

namespace kxsys::lab {

// "kxsys-" + role + "-" + a random suffix, within the 23 characters every broker accepts when
// the role is short, and longer otherwise (MQTT 3.1.1 and 5 brokers take longer ones).
std::string clientId(const std::string &role);

} // namespace kxsys::lab
