// The lab's two commands from their arguments to their exit status: `publish` and `lab`.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace kxsys::lab {

// True for "publish" and "lab".
bool isLabCommand(const std::string &name);

// arguments follow the command's name. 0 success, 1 failure (one line), 2 usage error.
int runLabCommand(const std::string &name, const std::vector<std::string> &arguments, std::ostream &out,
                  std::ostream &err);

} // namespace kxsys::lab
