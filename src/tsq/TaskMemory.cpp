/*
 * Wraps the COM task allocator so that a failed allocation is thrown as BadAllocation instead of
 * returned as null.
 */
#include "tsq/TaskMemory.h"

#include <winapi.h>

#include "tsq/BadAllocation.h"

namespace zu::tsq {

void *taskAlloc(size_t bytes) {
    void *block = CoTaskMemAlloc(bytes);
    if (block == nullptr)
        throw BadAllocation();
    return block;
}

void *taskRealloc(void *block, size_t bytes) {
    void *resized = CoTaskMemRealloc(block, bytes);
    // Resizing an existing block to 0 bytes frees it and gives null, which is no failure. After a
    // throw the old block is still allocated.
    if (resized == nullptr && bytes != 0)
        throw BadAllocation();
    return resized;
}

void taskFree(void *block) {
    if (block != nullptr)
        CoTaskMemFree(block);
}

} // namespace zu::tsq
