// Where the running program lies, so that the module and the bundled examples beside it are found
// whatever the current folder.
#pragma once

#include <string>

namespace kxsys {

// The folder of the running executable, without a trailing separator; empty if unknown.
std::string programDirectory();

// dir + separator + name; name alone when dir is empty.
std::string joinPath(const std::string &dir, const std::string &name);

bool fileExists(const std::string &path);

} // namespace kxsys
