// Command-line parsing: kxsys [OPTIONS] COMMAND [ARGUMENTS] [OPTIONS]; options may stand on
// either side of the command, as --name VALUE or --name=VALUE.
#pragma once

#include "cli/Options.h"

#include <string_view>
#include <vector>

namespace kxsys {

// Throws UsageError for an unknown command or option, a missing or extra argument, an option
// the command does not take, a malformed --for, or a --where whose name or value is not known.
Options parseCommandLine(const std::vector<std::string> &arguments);

// "info" for Command::Info; empty for Command::None.
std::string_view commandName(Command command);

} // namespace kxsys
