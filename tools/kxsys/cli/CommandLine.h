// Command-line parsing: kxsys [OPTIONS] COMMAND [ARGUMENT] [OPTIONS]; options may stand on
// either side of the command, as --name VALUE or --name=VALUE.
#pragma once

#include "commands/Command.h"

#include <string>
#include <vector>

namespace kxsys {

// Throws UsageError for an unknown command or option, a missing or extra argument, or an option
// the command does not take. The values of the command's own options are the command's to read
// (Command::prepare). With --help nothing more than the command is required.
Invocation parseCommandLine(const std::vector<std::string> &arguments);

// parseCommandLine, then the command's own reading of its options.
CommandRun prepareCommand(const Invocation &invocation);

} // namespace kxsys
