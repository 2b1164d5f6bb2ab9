#include "errors/LastError.h"
#include "unicode/Utf8.h"

#include <winapi.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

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

// Names and values are UTF-8 bytes here; a name without an exact UTF-8 form names no variable,
// and a value without an exact UTF-16 form is not handed out in part.
DWORD GetEnvironmentVariableW(LPCWSTR name, LPWSTR buffer, DWORD size) {
    try {
        std::string narrowName;
        if (name == nullptr || !winapi::unicode::toUtf8(name, narrowName))
            return fail(ERROR_ENVVAR_NOT_FOUND, DWORD{0});
        const char *value = std::getenv(narrowName.c_str());
        if (value == nullptr)
            return fail(ERROR_ENVVAR_NOT_FOUND, DWORD{0});
        std::u16string wide;
        if (!winapi::unicode::toUtf16(value, wide))
            return fail(ERROR_NO_UNICODE_TRANSLATION, DWORD{0});
        if (buffer == nullptr || wide.size() >= size)
            return static_cast<DWORD>(wide.size() + 1);
        std::memcpy(buffer, wide.c_str(), (wide.size() + 1) * sizeof(WCHAR));
        return static_cast<DWORD>(wide.size());
    } catch (const std::bad_alloc &) {
        return fail(ERROR_NOT_ENOUGH_MEMORY, DWORD{0});
    }
}

} // extern "C"
