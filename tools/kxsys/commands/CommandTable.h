// The commands kxsys knows, in the order its overview lists them.
#pragma once

#include "commands/Command.h"

#include <string_view>
#include <vector>

namespace kxsys {

const std::vector<const Command *> &allCommands();

// Null when no command has that name.
const Command *commandNamed(std::string_view name);

} // namespace kxsys
