#include "host/ModuleLibrary.h"

#include "KxsysError.h"
#include "host/ProgramLocation.h"

namespace kxsys {

ModuleLibrary::ModuleLibrary(const std::string &path) : path_(path) {
    if (!fileExists(path))
        throw SetupError("module not found: " + path);
    handle_ = LoadLibraryA(path.c_str());
    if (handle_ == nullptr)
        throw SetupError("module cannot be loaded: " + path + " (error " + std::to_string(GetLastError()) + ")");
}

ModuleLibrary::~ModuleLibrary() { FreeLibrary(handle_); }

FARPROC ModuleLibrary::address(const char *name) const {
    FARPROC found = GetProcAddress(handle_, name);
    if (found == nullptr)
        throw SetupError("module " + path_ + " has no export " + name);
    return found;
}

std::string defaultModulePath() {
#ifdef _WIN32
    return joinPath(programDirectory(), "zuvornsys.dll");
#else
    return joinPath(programDirectory(), "libzuvornsys.so");
#endif
}

} // namespace kxsys
