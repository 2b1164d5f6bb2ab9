// An option a command declares beyond those every command takes (--module, --devices, --json,
// --help). Each is defined where its values are read: --where in filter/, the broker's in lab/.
#pragma once

#include <string_view>

namespace kxsys {

struct CommandOption {
    std::string_view name; // "--for"
    bool takesValue;       // --name VALUE or --name=VALUE; otherwise a flag
    std::string_view help; // its lines on the help page of each command that takes it
};

} // namespace kxsys
