// The texts of kxsys --help and kxsys COMMAND --help.
#pragma once

#include "cli/Command.h"

#include <string>

namespace kxsys {

// The overview for no command, else the one command's page: its own text, the help of its
// options in the order it lists them, then the options every command takes.
std::string helpText(const Command *command);

// The line printed after a usage error.
std::string usageHint();

} // namespace kxsys
