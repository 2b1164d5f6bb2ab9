// --where NAME=VALUE as an option of the commands that show devices: its help and its reading.
#pragma once

#include "filter/WhereCondition.h"
#include "options/Invocation.h"
#include "options/CommandOption.h"

#include <vector>

namespace kxsys {

extern const CommandOption kWhereOption;

// Every --where given, read; throws UsageError for one that does not parse.
std::vector<WhereCondition> whereConditions(const Invocation &invocation);

} // namespace kxsys
