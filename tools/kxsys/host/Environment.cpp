/*
 * Reads and sets process environment variables in UTF-8, going through the wide functions on
 * Windows and the plain ones elsewhere. Unset and empty variables both read as "".
 */
#include "host/Environment.h"

#include "KxsysError.h"

#include <cstdlib>

#ifdef _WIN32
#include "text/Utf8.h"
#endif

namespace kxsys {

std::string environmentValue(const char *name) {
#ifdef _WIN32
    const WideString wideName = toWide(name);
    const wchar_t *value = _wgetenv(reinterpret_cast<const wchar_t *>(wideName.c_str()));
    return value != nullptr ? toUtf8(reinterpret_cast<const OLECHAR *>(value), wcslen(value)) : "";
#else
    const char *value = std::getenv(name);
    return value != nullptr ? value : "";
#endif
}

void setEnvironmentValue(const char *name, const std::string &value) {
#ifdef _WIN32
    // Wide, so that a path outside the ANSI code page reaches the runtime library whole.
    const WideString assignment = toWide(std::string(name) + "=" + value);
    // An empty value makes _wputenv remove the variable, where setenv keeps it empty;
    // environmentValue answers "" in both cases.
    const bool ok = _wputenv(reinterpret_cast<const wchar_t *>(assignment.c_str())) == 0;
#else
    // The final 1 replaces a value that is already set.
    const bool ok = setenv(name, value.c_str(), 1) == 0;
#endif
    if (!ok)
        throw SetupError(std::string("cannot set ") + name);
}

} // namespace kxsys
