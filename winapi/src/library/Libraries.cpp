#include "errors/LastError.h"
#include "library/LibrarySearch.h"

#include <dlfcn.h>
#include <link.h>

#include <cstring>
#include <new>

using winapi::fail;

namespace {

HMODULE loadFirst(LPCSTR fileName, const winapi::LibrarySearch &search) {
    if (fileName == nullptr || *fileName == '\0')
        return fail(ERROR_MOD_NOT_FOUND, static_cast<HMODULE>(nullptr));
    try {
        for (const std::string &path : winapi::candidatePaths(fileName, search)) {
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
    if (text.size() >= size) {
        std::memcpy(buffer, text.data(), size);
        return fail(ERROR_INSUFFICIENT_BUFFER, size);
    }
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return static_cast<DWORD>(text.size());
}

struct AddressSearch {
    uintptr_t address;
    size_t visited; // dl_iterate_phdr lists the executable first
    bool found;
    bool isExecutable;
    std::string name;
};

bool segmentHolds(const dl_phdr_info &object, uintptr_t address) {
    for (ElfW(Half) i = 0; i < object.dlpi_phnum; ++i) {
        const ElfW(Phdr) &segment = object.dlpi_phdr[i];
        const uintptr_t start = object.dlpi_addr + segment.p_vaddr;
        if (segment.p_type == PT_LOAD && address >= start && address - start < segment.p_memsz)
            return true;
    }
    return false;
}

int findObjectHolding(dl_phdr_info *object, size_t, void *data) {
    auto &search = *static_cast<AddressSearch *>(data);
    const bool executable = search.visited++ == 0 || object->dlpi_name == nullptr || *object->dlpi_name == '\0';
    if (!segmentHolds(*object, search.address))
        return 0;
    search.found = true;
    search.isExecutable = executable;
    if (!executable)
        search.name = object->dlpi_name;
    return 1;
}

// A handle for the loaded module holding `address`, with its count raised; null if none does.
HMODULE moduleHolding(const void *address) {
    AddressSearch search{reinterpret_cast<uintptr_t>(address), 0, false, false, {}};
    dl_iterate_phdr(&findObjectHolding, &search);
    if (!search.found)
        return nullptr;
    return dlopen(search.isExecutable ? nullptr : search.name.c_str(), RTLD_LAZY | RTLD_NOLOAD);
}

std::string pathOfModule(HMODULE module) {
    link_map *map = nullptr;
    if (dlinfo(module, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr)
        return {};
    if (map->l_name == nullptr || *map->l_name == '\0') // the executable itself
        return winapi::executablePath();
    return map->l_name;
}

} // namespace

extern "C" {

HMODULE LoadLibraryA(LPCSTR fileName) { return loadFirst(fileName, winapi::searchForPlainLoad()); }

HMODULE LoadLibraryExA(LPCSTR fileName, HANDLE reserved, DWORD flags) {
    if (reserved != nullptr)
        return fail(ERROR_INVALID_PARAMETER, static_cast<HMODULE>(nullptr));
    return loadFirst(fileName, winapi::searchForFlags(flags));
}

BOOL FreeLibrary(HMODULE module) {
    if (module == nullptr)
        return fail(ERROR_INVALID_HANDLE, FALSE);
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
    if (module == nullptr)
        dlclose(self);
    if (symbol == nullptr)
        return fail(ERROR_PROC_NOT_FOUND, static_cast<FARPROC>(nullptr));
    FARPROC function;
    static_assert(sizeof function == sizeof symbol, "function and object pointers differ in size");
    std::memcpy(&function, &symbol, sizeof function);
    return function;
}

BOOL GetModuleHandleExA(DWORD flags, LPCSTR moduleName, HMODULE *module) {
    if (module == nullptr)
        return fail(ERROR_INVALID_PARAMETER, FALSE);
    *module = nullptr;
    try {
        HMODULE found = nullptr;
        if ((flags & GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS) != 0)
            found = moduleHolding(moduleName);
        else
            found = dlopen(moduleName, RTLD_LAZY | RTLD_NOLOAD); // null names the executable
        if (found == nullptr)
            return fail(ERROR_MOD_NOT_FOUND, FALSE);
        if ((flags & GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT) != 0)
            dlclose(found); // still loaded: the handle stays good while the module is
        *module = found;
        return TRUE;
    } catch (const std::bad_alloc &) {
        return fail(ERROR_NOT_ENOUGH_MEMORY, FALSE);
    }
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

} // extern "C"
