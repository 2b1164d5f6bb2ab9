// A loaded library, freed when its owner goes.
#pragma once

#include <winapi.h>

#include <string>

namespace kxsys {

class ModuleLibrary {
public:
    // Throws SetupError naming the path when the file is missing or does not load.
    explicit ModuleLibrary(const std::string &path);
    ModuleLibrary(const ModuleLibrary &) = delete;
    ModuleLibrary &operator=(const ModuleLibrary &) = delete;
    ~ModuleLibrary();

    // The export of that name; throws SetupError when the library has none.
    template <class Fn> Fn *function(const char *name) const {
        return reinterpret_cast<Fn *>(reinterpret_cast<void *>(address(name)));
    }

    const std::string &path() const { return path_; }

private:
    FARPROC address(const char *name) const;

    std::string path_;
    HMODULE handle_ = nullptr;
};

// libzuvornsys.so or zuvornsys.dll beside the program.
std::string defaultModulePath();

} // namespace kxsys
