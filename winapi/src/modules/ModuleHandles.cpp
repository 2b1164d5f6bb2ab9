// GetModuleHandleExA and GetModuleHandleExW over the dynamic loader: a module is found by an address inside it (dladdr)
// or by name, and reopened without loading (RTLD_NOLOAD), which takes one reference as Windows
// does; a pin reopens it with RTLD_NODELETE, so that no later dlclose unloads it.
#include "errors/LastError.h"

#include <dlfcn.h>
#include <link.h>

#include <string>
#include <type_traits>

using winapi::fail;

namespace {

constexpr DWORD kKnownFlags =
    GET_MODULE_HANDLE_EX_FLAG_PIN | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT | GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS;

// The loaded object that holds `address`: the program itself when its link map has no name.
void *reopenByAddress(const void *address, int mode) {
    Dl_info info{};
    link_map *object = nullptr;
    if (dladdr1(address, &info, reinterpret_cast<void **>(&object), RTLD_DL_LINKMAP) == 0 || object == nullptr)
        return nullptr;
    if (object->l_name == nullptr || *object->l_name == '\0')
        return dlopen(nullptr, RTLD_NOW);
    return dlopen(object->l_name, mode);
}

// A null name is the program itself, as on Windows; an empty one names no module.
void *reopenByName(LPCSTR name, int mode) {
    if (name == nullptr)
        return dlopen(nullptr, RTLD_NOW);
    return *name == '\0' ? nullptr : dlopen(name, mode);
}

// Names are ASCII file names; anything wider names no loaded module (the empty name).
std::string narrowName(LPCWSTR name) {
    std::string narrow;
    for (; *name != 0; ++name) {
        if (*name > 0x7F)
            return {};
        narrow.push_back(char(*name));
    }
    return narrow;
}

// `name` is an address inside the module with FROM_ADDRESS, else the module's narrow name or null.
template <class Name>
BOOL moduleHandleEx(DWORD flags, Name name, HMODULE *module) {
    if (module == nullptr)
        return fail(ERROR_INVALID_PARAMETER, FALSE);
    *module = nullptr;
    const bool pin = (flags & GET_MODULE_HANDLE_EX_FLAG_PIN) != 0;
    const bool unchanged = (flags & GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT) != 0;
    if ((flags & ~kKnownFlags) != 0 || (pin && unchanged))
        return fail(ERROR_INVALID_PARAMETER, FALSE);
    const int mode = RTLD_NOW | RTLD_NOLOAD | (pin ? RTLD_NODELETE : 0);
    void *handle = nullptr;
    try {
        if ((flags & GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS) != 0)
            handle = reopenByAddress(name, mode);
        else if constexpr (std::is_same_v<Name, LPCWSTR>)
            handle = name == nullptr ? reopenByName(nullptr, mode) : reopenByName(narrowName(name).c_str(), mode);
        else
            handle = reopenByName(name, mode);
    } catch (...) {
        return fail(ERROR_NOT_ENOUGH_MEMORY, FALSE);
    }
    if (handle == nullptr)
        return fail(ERROR_MOD_NOT_FOUND, FALSE);
    if (unchanged)
        dlclose(handle); // still loaded: the reference taken here was not the only one
    *module = handle;
    return TRUE;
}

} // namespace

extern "C" {

BOOL GetModuleHandleExA(DWORD flags, LPCSTR name, HMODULE *module) { return moduleHandleEx(flags, name, module); }

BOOL GetModuleHandleExW(DWORD flags, LPCWSTR name, HMODULE *module) { return moduleHandleEx(flags, name, module); }

} // extern "C"
