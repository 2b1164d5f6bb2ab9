#include "host/Environment.h"

#include "KxsysError.h"

#include <cstdlib>

namespace kxsys {

std::string environmentValue(const char *name) {
    const char *value = std::getenv(name);
    return value != nullptr ? value : "";
}

void setEnvironmentValue(const char *name, const std::string &value) {
#ifdef _WIN32
    const std::string assignment = std::string(name) + "=" + value;
    const bool ok = _putenv(assignment.c_str()) == 0;
#else
    const bool ok = setenv(name, value.c_str(), 1) == 0;
#endif
    if (!ok)
        throw SetupError(std::string("cannot set ") + name);
}

} // namespace kxsys
