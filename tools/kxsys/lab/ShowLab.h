// `kxsys lab`: the whole lab as the broker holds it, once or (--watch) as it changes.
#pragma once

#include "lab/LabOptions.h"

#include <ostream>

namespace kxsys::lab {

// Exit status 0; throws SetupError when the connection fails.
int showLab(const LabOptions &options, std::ostream &out, std::ostream &err);

} // namespace kxsys::lab
