// What a test can see of task memory: the size of a block on Windows (the system allocator
// reports it), the number of live blocks with the POSIX stand-in.
#pragma once

#include <cstddef>
#include <cstdint>

#include <winapi.h>
#ifndef _WIN32
#include <winapi_test.h>
#endif

namespace tsqtest {

#ifdef _WIN32
inline size_t taskBlockSize(const void *block) {
    IMalloc *allocator = nullptr;
    if (FAILED(CoGetMalloc(1, &allocator)))
        return 0;
    const size_t size = allocator->GetSize(const_cast<void *>(block));
    allocator->Release();
    return size;
}
#else
inline uint32_t liveTaskBlocks() { return winapiLiveTaskBlocks(); }

// Makes every task allocation fail while it lives.
struct TaskMemoryExhausted {
    explicit TaskMemoryExhausted(uint32_t after = 0) { winapiFailTaskAllocations(after, 0xFFFFFFFFu); }
    ~TaskMemoryExhausted() { winapiFailTaskAllocations(0, 0); }
};
#endif

} // namespace tsqtest
