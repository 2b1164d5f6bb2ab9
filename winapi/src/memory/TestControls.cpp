/*
 * Gives tests C functions that arm the allocation faults and read how many task blocks and strings
 * are still held.
 */
#include <winapi_test.h>

#include "memory/AllocationFaults.h"

extern "C" {

void winapiFailTaskAllocations(uint32_t after, uint32_t count) { winapi::taskAllocationFaults().arm(after, count); }

void winapiFailStringAllocations(uint32_t after, uint32_t count) { winapi::stringAllocationFaults().arm(after, count); }

uint32_t winapiLiveTaskBlocks(void) { return winapi::liveTaskBlocks().value(); }

uint32_t winapiLiveStrings(void) { return winapi::liveStrings().value(); }

} // extern "C"
