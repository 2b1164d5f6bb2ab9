// Why the module found no usable runtime library, told by looking for it as the module does:
// beside the module first, then by name on the loader's search path. The expert's factory
// answers only E_FAIL for a runtime that is missing, incomplete or too old.
#pragma once

#include <string>

namespace kxsys {

// "runtime library /opt/x/zuvornu.dll is version 1.10; 1.11 or later is needed", or the paths
// tried when none was found. The library found stays loaded until the process ends: kxsys
// ends right after, and a runtime may have started threads of its own.
std::string runtimeLibraryFault(const std::string &modulePath);

} // namespace kxsys
