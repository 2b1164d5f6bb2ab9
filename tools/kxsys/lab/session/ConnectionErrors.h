// What a person reads when a connection fails or is lost: the reason in words they can act on,
// and a hint at the likely cause (TLS to a plain port and the reverse, the user refused).
#pragma once

#include "lab/session/BrokerAccess.h"

#include <string>

namespace kxsys::lab {

// Why the connection ended, from the client library's code (or an MQTT 5 reason of the
// broker's DISCONNECT) and its last error line, which may be empty.
std::string lostReason(int code, bool brokerReason, const std::string &lastError);

// The first connection's failure with a hint at its cause, for "cannot connect to BROKER: ...".
std::string failureWithHint(const BrokerAccess &access, const std::string &failure, bool answeredConnect);

} // namespace kxsys::lab
