// `kxsys publish`: this station's devices on the lab's broker until asked to stop.
#pragma once

#include "host/ExpertSession.h"
#include "lab/station/PublishOptions.h"

#include <ostream>

namespace kxsys::lab {

// Exit status 0 after a clean stop, 1 when the broker refuses a publish. Throws SetupError
// when the first connection fails.
int publishStation(ExpertSession &expert, const PublishOptions &options, std::ostream &err);

} // namespace kxsys::lab
