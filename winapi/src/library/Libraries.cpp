/*
 * Maps the Windows library calls onto the dynamic loader, with the handle from dlopen serving as
 * the module handle. A name becomes a list of candidate paths that loadFirst tries in order, and
 * the wide load calls convert to UTF-8 and pass on to the narrow ones. GetModuleFileNameW instead
 * fetches the path itself and converts it to UTF-16 before copying. Running out of memory is
 * caught and reported through the last error, since an exception must not cross the C interface.
 */
#include "errors/LastError.h"
#include "library/LibrarySearch.h"
#include "unicode/Utf8.h"

#include <dlfcn.h>
#include <link.h>

#include <cstring>
#include <new>

using winapi::fail;

namespace {

// The first path that dlopen accepts wins. A file that exists but cannot be loaded is passed over
// like a missing one, so both end in ERROR_MOD_NOT_FOUND once the list runs out.
HMODULE loadFirst(LPCSTR fileName, const winapi::LibrarySearch &search) {
    if (fileName == nullptr || *fileName == '\0')
        return fail(ERROR_MOD_NOT_FOUND, static_cast<HMODULE>(nullptr));
    try {
        for (const std::string &path : winapi::candidatePaths(fileName, search)) {
            // RTLD_NOW makes unresolved functions fail the load instead of a later call;
            // RTLD_LOCAL keeps the library's symbols from resolving references in libraries loaded
            // afterwards.
            if (void *handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL))
                return handle;
        }
    } catch (const std::bad_alloc &) {
        return fail(ERROR_NOT_ENOUGH_MEMORY, static_cast<HMODULE>(nullptr));
    }
    return fail(ERROR_MOD_NOT_FOUND, static_cast<HMODULE>(nullptr));
}

// Copies `text` as Windows does: when it does not fit with its NUL, the first `size` characters
// without a NUL, returning `size` and ERROR_INSUFFICIENT_BUFFER.
DWORD copyPath(const std::string &text, LPSTR buffer, DWORD size) {
    // A path of 5 characters needs size 6; with size 5 all five are copied without a NUL and 5 is
    // returned.
    if (text.size() >= size) {
        std::memcpy(buffer, text.data(), size);
        return fail(ERROR_INSUFFICIENT_BUFFER, size);
    }
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return static_cast<DWORD>(text.size());
}

// Wide names are UTF-8 bytes here; a name without an exact UTF-8 form names no file.
template <class Load> HMODULE loadWide(LPCWSTR fileName, Load load) {
    // Null goes through unconverted, so that `load` reports the error itself.
    if (fileName == nullptr)
        return load(nullptr);
    try {
        std::string name;
        if (!winapi::unicode::toUtf8(fileName, name))
            return fail(ERROR_MOD_NOT_FOUND, static_cast<HMODULE>(nullptr));
        return load(name.c_str());
    } catch (const std::bad_alloc &) {
        return fail(ERROR_NOT_ENOUGH_MEMORY, static_cast<HMODULE>(nullptr));
    }
}

// As copyPath, in 16-bit units.
DWORD copyPath(const std::u16string &text, LPWSTR buffer, DWORD size) {
    if (text.size() >= size) {
        std::memcpy(buffer, text.data(), size * sizeof(WCHAR));
        return fail(ERROR_INSUFFICIENT_BUFFER, size);
    }
    std::memcpy(buffer, text.c_str(), (text.size() + 1) * sizeof(WCHAR));
    return static_cast<DWORD>(text.size());
}

// The path the library was opened by: absolute for every load made here (candidatePaths).
std::string pathOfModule(HMODULE module) {
    link_map *map = nullptr;
    // The empty result makes both callers report ERROR_MOD_NOT_FOUND.
    if (dlinfo(module, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr)
        return {};
    if (map->l_name == nullptr || *map->l_name == '\0') // the executable itself
        return winapi::executablePath();
    // Returned as a copy, because the loader's string may go away once the library is closed.
    return map->l_name;
}

} // namespace

extern "C" {

HMODULE LoadLibraryA(LPCSTR fileName) { return loadFirst(fileName, winapi::searchForPlainLoad()); }

HMODULE LoadLibraryExA(LPCSTR fileName, HANDLE reserved, DWORD flags) {
    if (reserved != nullptr)
        return fail(ERROR_INVALID_PARAMETER, static_cast<HMODULE>(nullptr));
    // Any search flag drops the current directory from the search; without one the plain load
    // order applies.
    return loadFirst(fileName, winapi::searchForFlags(flags));
}

BOOL FreeLibrary(HMODULE module) {
    if (module == nullptr)
        return fail(ERROR_INVALID_HANDLE, FALSE);
    // dlclose drops one reference; a library loaded twice stays until it has been freed twice.
    return dlclose(module) == 0 ? TRUE : fail(ERROR_INVALID_HANDLE, FALSE);
}

FARPROC GetProcAddress(HMODULE module, LPCSTR procName) {
    if (procName == nullptr)
        return fail(ERROR_PROC_NOT_FOUND, static_cast<FARPROC>(nullptr));
    void *self = module;
    if (self == nullptr)
        self = dlopen(nullptr, RTLD_NOW); // the executable, as for a null module on Windows
    dlerror();
    void *symbol = dlsym(self, procName);
    // Gives back the reference taken above. An address inside the executable stays usable, as the
    // executable is not unloaded.
    if (module == nullptr)
        dlclose(self);
    if (symbol == nullptr)
        return fail(ERROR_PROC_NOT_FOUND, static_cast<FARPROC>(nullptr));
    FARPROC function;
    static_assert(sizeof function == sizeof symbol, "function and object pointers differ in size");
    // Copied bytewise because standard C++ does not guarantee a cast from an object pointer to a
    // function pointer.
    std::memcpy(&function, &symbol, sizeof function);
    return function;
}

// There are no per-thread notifications to switch off.
BOOL DisableThreadLibraryCalls(HMODULE) { return TRUE; }

DWORD GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size) {
    try {
        const std::string path = module == nullptr ? winapi::executablePath() : pathOfModule(module);
        if (path.empty())
            return fail(ERROR_MOD_NOT_FOUND, DWORD{0});
        return copyPath(path, fileName, size);
    } catch (const std::bad_alloc &) {
        return fail(ERROR_NOT_ENOUGH_MEMORY, DWORD{0});
    }
}

HMODULE LoadLibraryW(LPCWSTR fileName) { return loadWide(fileName, LoadLibraryA); }

HMODULE LoadLibraryExW(LPCWSTR fileName, HANDLE reserved, DWORD flags) {
    return loadWide(fileName, [reserved, flags](LPCSTR name) { return LoadLibraryExA(name, reserved, flags); });
}

DWORD GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size) {
    try {
        const std::string path = module == nullptr ? winapi::executablePath() : pathOfModule(module);
        if (path.empty())
            return fail(ERROR_MOD_NOT_FOUND, DWORD{0});
        std::u16string wide;
        // Converted before copying so that `size` and the result count 16-bit units; a letter
        // taking two UTF-8 bytes is just one unit.
        if (!winapi::unicode::toUtf16(path, wide))
            return fail(ERROR_NO_UNICODE_TRANSLATION, DWORD{0});
        return copyPath(wide, fileName, size);
    } catch (const std::bad_alloc &) {
        return fail(ERROR_NOT_ENOUGH_MEMORY, DWORD{0});
    }
}

} // extern "C"
