#include <winapi.h>

#include <cstdlib>

extern "C" {

// Frees what FormatMessageA allocated; null on success, as on Windows.
HLOCAL LocalFree(HLOCAL memory) {
    std::free(memory);
    return nullptr;
}

} // extern "C"
