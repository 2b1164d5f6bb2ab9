// The runtime library's allocator: every heap object of the module comes from here.
#pragma once

#include <cstddef>
#include <cstdint>

// Returns a block aligned for any object, or null. The module always passes flags 0 and no status.
void *_memNewUsingCRT(size_t size, uint32_t flags, int32_t *status);
void _memDelete(void *block);
