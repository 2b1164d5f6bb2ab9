// The command line as read: the command named, the options every command takes, and the
// command's own options as given, each with its values in order (a flag has one empty value per
// mention). Whoever defines an option (options/CommandOption.h) reads its values from here.
#pragma once

#include "options/CommandOption.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kxsys {

struct Invocation {
    std::string command; // its name; empty when none was named (kxsys --help)
    bool help = false;
    bool version = false; // --version: the program's version, and stop
    bool json = false;
    std::string modulePath;  // --module PATH; empty: the module beside the program
    std::string devicesPath; // --devices FILE; empty: ZUVORNU_DEVICES or the bundled lab
    std::optional<std::string> argument; // the command's one argument (get NAME)
    std::map<std::string, std::vector<std::string>, std::less<>> given;

    bool has(std::string_view option) const { return given.find(option) != given.end(); }
    // Empty when the option was not given.
    const std::vector<std::string> &values(std::string_view option) const;
    // The last value given, or nullopt.
    std::optional<std::string> value(std::string_view option) const;
};

} // namespace kxsys
