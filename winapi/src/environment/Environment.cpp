#include "errors/LastError.h"

#include <winapi.h>

#include <cstdlib>
#include <cstring>

using winapi::fail;

extern "C" {

DWORD GetEnvironmentVariableA(LPCSTR name, LPSTR buffer, DWORD size) {
    const char *value = name != nullptr ? std::getenv(name) : nullptr;
    if (value == nullptr)
        return fail(ERROR_ENVVAR_NOT_FOUND, DWORD{0});
    const size_t length = std::strlen(value);
    if (buffer == nullptr || length >= size)
        return static_cast<DWORD>(length + 1);
    std::memcpy(buffer, value, length + 1);
    return static_cast<DWORD>(length);
}

} // extern "C"
