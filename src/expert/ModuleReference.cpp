#include "expert/ModuleReference.h"

#include <winapi.h>

namespace zu::expert {
namespace {

LPCWSTR addressInThisModule() { return reinterpret_cast<LPCWSTR>(&takeModuleReference); }

} // namespace

bool takeModuleReference() noexcept {
    HMODULE module = nullptr;
    return GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, addressInThisModule(), &module) != FALSE;
}

// Every handle of a module names the same module: the one found now lowers the count raised then.
void dropModuleReference() noexcept {
    HMODULE module = nullptr;
    if (GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           addressInThisModule(), &module))
        FreeLibrary(module);
}

} // namespace zu::expert
