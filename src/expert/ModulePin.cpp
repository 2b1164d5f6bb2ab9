/*
 * Pins the module through the address of a function inside it, so no module name is needed.
 */
#include "expert/ModulePin.h"

#include <winapi.h>

namespace zu::expert {

void pinModuleForTheProcess() noexcept {
    HMODULE module = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_PIN | GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                       reinterpret_cast<LPCWSTR>(&pinModuleForTheProcess), &module);
}

} // namespace zu::expert
