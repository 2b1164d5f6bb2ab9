// --where NAME=VALUE as an option of the commands that show devices: its help and its reading.
#pragma once

#include "cli/Command.h"
#include "filter/WhereCondition.h"

#include <vector>

namespace kxsys {

extern const OptionSpec kWhereOption;

// Every --where given, read; throws UsageError for one that does not parse.
std::vector<WhereCondition> whereConditions(const Invocation &invocation);

// What list, report and inventory answer when --where leaves no device: a line on standard
// error, nothing on standard output, exit status 1 (as grep and lsusb -d do).
int noDeviceMeets(CommandContext &context);

} // namespace kxsys
