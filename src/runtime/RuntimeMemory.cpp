#include "runtime/RuntimeMemory.h"

#include "runtime/RuntimeLibrary.h"

void *_memNewUsingCRT(size_t size, uint32_t flags, int32_t *status) {
    const zu::runtime::RuntimeFunctions *runtime = zu::runtime::binding();
    return runtime != nullptr ? runtime->memNewUsingCRT(size, flags, status) : nullptr;
}

void _memDelete(void *block) {
    if (block == nullptr)
        return;
    if (const zu::runtime::RuntimeFunctions *runtime = zu::runtime::binding())
        runtime->memDelete(block);
}
