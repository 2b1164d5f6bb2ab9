// The program's arguments as UTF-8: on Windows taken from the UTF-16 command line, so that a path
// outside the ANSI code page arrives whole.
#pragma once

#include <string>
#include <vector>

namespace kxsys {

// Without the program's own name.
std::vector<std::string> programArguments(int argc, char **argv);

} // namespace kxsys
