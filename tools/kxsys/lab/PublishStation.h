// `kxsys publish`: this station's devices on the lab's broker until asked to stop.
#pragma once

#include "lab/LabOptions.h"

#include <ostream>

namespace kxsys::lab {

// Exit status 0 after a clean stop, 1 when the broker refuses a publish. Throws SetupError
// when the module, the device file or the first connection fails.
int publishStation(const PublishOptions &options, std::ostream &out, std::ostream &err);

} // namespace kxsys::lab
