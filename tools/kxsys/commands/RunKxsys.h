// One run of kxsys from its arguments to its exit status: parse, choose and check the device file,
// load and start the expert, run the command, report a failure in one line.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace kxsys {

int runKxsys(const std::vector<std::string> &arguments, std::ostream &out, std::ostream &err);

} // namespace kxsys
