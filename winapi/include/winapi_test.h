/*
 * Test controls of the POSIX stand-in: make allocations fail on purpose and count what is still
 * allocated. Native builds only; on Windows this header declares nothing.
 */
#ifndef ZU_WINAPI_TEST_H
#define ZU_WINAPI_TEST_H

#ifndef _WIN32

#include "winapi.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The next `after` CoTaskMemAlloc/CoTaskMemRealloc calls succeed, then `count` fail
   (0xFFFFFFFF: all that follow). (0, 0) switches failures off. */
WINAPI_IMPORT void winapiFailTaskAllocations(uint32_t after, uint32_t count);
/* The same for SysAllocString, SysAllocStringLen and SysReAllocString. */
WINAPI_IMPORT void winapiFailStringAllocations(uint32_t after, uint32_t count);
/* Blocks handed out and not yet freed. */
WINAPI_IMPORT uint32_t winapiLiveTaskBlocks(void);
WINAPI_IMPORT uint32_t winapiLiveStrings(void);
/* The next WaitForSingleObject on any handle answers WAIT_FAILED (ERROR_INVALID_HANDLE) without
   waiting; the calls after it wait as usual. */
WINAPI_IMPORT void winapiFailNextWait(void);

#ifdef __cplusplus
}
#endif

#endif /* _WIN32 */

#endif /* ZU_WINAPI_TEST_H */
