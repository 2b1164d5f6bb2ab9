// The texts of kxsys --help and kxsys COMMAND --help.
#pragma once

#include "commands/Command.h"

#include <string>

namespace kxsys {

// The overview for no command, else the one command's page: its own text, the help of its
// options in the order it lists them, then the options every command takes.
std::string helpText(const Command *command);

// The line printed after a usage error: the named command's help, else the overview.
std::string usageHint(const std::string &command);

// "kxsys 16.0.0": what --version prints.
std::string versionText();

} // namespace kxsys
