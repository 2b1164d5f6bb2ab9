// One run of kxsys from its arguments to its exit status: parse, let the command read its
// options, run it (the expert session begun when it asks for one), report a failure in one line.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace kxsys {

int runKxsys(const std::vector<std::string> &arguments, std::ostream &out, std::ostream &err);

} // namespace kxsys
