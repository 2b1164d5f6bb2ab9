// Task memory (the host-shared component allocator): the only allocator behind StringBase.
#pragma once

#include <cstddef>

namespace zu::tsq {

void *taskAlloc(size_t bytes);                // std::bad_alloc ("bad allocation") on failure
void *taskRealloc(void *block, size_t bytes); // likewise, unless bytes is 0
void taskFree(void *block);                   // null is ignored

} // namespace zu::tsq
