#include <winapi.h>

#include "memory/AllocationFaults.h"

#include <cstdlib>

using winapi::liveTaskBlocks;
using winapi::taskAllocationFaults;

extern "C" {

LPVOID CoTaskMemAlloc(SIZE_T bytes) {
    if (taskAllocationFaults().nextFails())
        return nullptr;
    void *block = std::malloc(bytes == 0 ? 1 : bytes); // a zero-byte request still gets its own block
    if (block != nullptr)
        liveTaskBlocks().added();
    return block;
}

// As on Windows: a null block is a fresh allocation, a zero size frees the block; a failed
// reallocation leaves the original block untouched.
LPVOID CoTaskMemRealloc(LPVOID block, SIZE_T bytes) {
    if (block == nullptr)
        return CoTaskMemAlloc(bytes);
    if (bytes == 0) {
        CoTaskMemFree(block);
        return nullptr;
    }
    if (taskAllocationFaults().nextFails())
        return nullptr;
    return std::realloc(block, bytes);
}

void CoTaskMemFree(LPVOID block) {
    if (block == nullptr)
        return;
    liveTaskBlocks().removed();
    std::free(block);
}

} // extern "C"
