// What list, report and inventory answer when --where leaves no device: a line on standard
// error, nothing on standard output, exit status 1 (as grep and lsusb -d do).
#pragma once

#include "commands/CommandContext.h"

namespace kxsys {

int noDeviceMeets(CommandContext &context);

} // namespace kxsys
