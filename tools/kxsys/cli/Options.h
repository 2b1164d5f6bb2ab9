// What one run of kxsys was asked to do.
#pragma once

#include <optional>
#include <string>

namespace kxsys {

enum class Command { None, Info, List, Report, Get, Watch };

struct Options {
    Command command = Command::None;
    bool help = false;                 // --help: explain the command (or kxsys) and stop
    bool json = false;                 // --json
    std::optional<double> forSeconds;  // watch --for SECONDS
    std::string modulePath;            // --module PATH; empty: the module beside the program
    std::string devicesPath;           // --devices FILE; empty: ZUVORNU_DEVICES or the bundled lab
    std::string itemName;              // get NAME
};

} // namespace kxsys
