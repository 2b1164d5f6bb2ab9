#pragma once
#include <winapi.h>

namespace winapi {

// Sets the calling thread's last error and hands back `result`, so that a failing call
// reads as `return fail(ERROR_..., 0);`.
template <class T> T fail(DWORD error, T result) {
    SetLastError(error);
    return result;
}

} // namespace winapi
