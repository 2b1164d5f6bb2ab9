// The terminal outlet's options of `kxsys lab`: --json or --csv, --watch and --where.
#pragma once

#include "options/Invocation.h"
#include "filter/WhereCondition.h"

#include <string>
#include <vector>

namespace kxsys::lab {

struct TerminalOptions {
    std::vector<WhereCondition> where; // on the devices
    std::vector<std::string> stations; // --where station=NAME
    std::vector<std::string> states;   // --where state=online|offline|unknown
    bool json = false;
    bool csv = false;
    bool watch = false;
};

const std::vector<const CommandOption *> &terminalOptionList();

// Throws UsageError naming the fault.
TerminalOptions terminalOptions(const Invocation &invocation);

} // namespace kxsys::lab
