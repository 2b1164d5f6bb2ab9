// The texts of kxsys --help and kxsys COMMAND --help.
#pragma once

#include "cli/Options.h"

#include <string>

namespace kxsys {

// The overview for Command::None, else the one command's page.
std::string helpText(Command command);

// The line printed after a usage error.
std::string usageHint();

} // namespace kxsys
