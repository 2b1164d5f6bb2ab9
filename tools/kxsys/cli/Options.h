// What one run of kxsys was asked to do.
#pragma once

#include "filter/WhereCondition.h"

#include <optional>
#include <string>
#include <vector>

namespace kxsys {

enum class Command { None, Info, List, Report, Inventory, Get, Watch };

struct Options {
    Command command = Command::None;
    bool help = false;                 // --help: explain the command (or kxsys) and stop
    bool json = false;                 // --json
    bool csv = false;                  // inventory --csv
    std::optional<double> forSeconds;  // watch --for SECONDS
    std::string modulePath;            // --module PATH; empty: the module beside the program
    std::string devicesPath;           // --devices FILE; empty: ZUVORNU_DEVICES or the bundled lab
    std::string itemName;              // get NAME
    std::vector<WhereCondition> where; // --where NAME=VALUE, each of which must hold
};

} // namespace kxsys
