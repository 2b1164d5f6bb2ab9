/*
 * Gathers the allocators that can be made to fail, each with a switch and a probe, and counts what
 * is live. A test arms one allocator, runs its work, asks failureStillAhead whether the failure
 * was met, and compares LiveCounts from before and after.
 */
#include "FaultInjection.h"

#include <winapi.h>

#include "com/LiveObjects.h"
#include "runtime/RuntimeMemory.h"
#include "vornSim.h"
#ifndef _WIN32
#include "winapi_test.h"
#endif

namespace reliability {

const std::vector<Allocator> &allocators() {
    static const std::vector<Allocator> all = {
        {"runtime memory", vornSimFailAllocations,
         [] {
             void *block = _memNewUsingCRT(1, 0, nullptr);
             _memDelete(block);
             return block == nullptr;
         }},
#ifndef _WIN32
        {"task memory", winapiFailTaskAllocations,
         [] {
             void *block = CoTaskMemAlloc(1);
             CoTaskMemFree(block);
             return block == nullptr;
         }},
        {"system strings", winapiFailStringAllocations,
         [] {
             BSTR text = SysAllocString(u"x");
             SysFreeString(text);
             return text == nullptr;
         }},
#endif
    };
    return all;
}

// Each probe uses up one step of the injection. With k = 5 and three allocations made, one success
// is left: the first probe succeeds, the second fails, and the answer is true. After five or more,
// every probe succeeds.
bool failureStillAhead(const Allocator &allocator, uint32_t k) {
    for (uint32_t probe = 0; probe < k; ++probe)
        if (allocator.nextAllocationFails())
            return true;
    return false;
}

void stopAllInjection() {
    for (const Allocator &allocator : allocators())
        allocator.fail(0, 0);
}

LiveCounts::LiveCounts()
    : runtimeBlocks(vornSimLiveBlocks()),
#ifndef _WIN32
      taskBlocks(winapiLiveTaskBlocks()), strings(winapiLiveStrings()),
#else
      taskBlocks(0), strings(0),
#endif
      objects(zu::com::liveObjectCount()), observers(vornSimObserverCount()) {
}

std::ostream &operator<<(std::ostream &out, const LiveCounts &c) {
    return out << "{runtime blocks " << c.runtimeBlocks << ", task blocks " << c.taskBlocks << ", strings "
               << c.strings << ", objects " << c.objects << ", observers " << c.observers << "}";
}

} // namespace reliability
