// The allocators a sweep makes fail, and the counts of what is live that must come back after it.
// The simulated runtime's allocator can be made to fail in both builds; task memory and system
// strings only with the native stand-in.
#pragma once

#include <cstdint>
#include <ostream>
#include <vector>

namespace reliability {

inline constexpr uint32_t kEveryOneAfter = 0xFFFFFFFFu;

struct Allocator {
    const char *name;
    // The next `after` allocations succeed, then `count` fail; (0, 0) switches failures off.
    void (*fail)(uint32_t after, uint32_t count);
    // Makes one allocation under the current injection and reports whether it failed.
    bool (*nextAllocationFails)();
};

const std::vector<Allocator> &allocators();
// After a run with only the k-th allocation failing: whether that failure is still to come, so
// that the run never met it, however many allocations the run made (up to k probes).
bool failureStillAhead(const Allocator &allocator, uint32_t k);
void stopAllInjection();

struct LiveCounts {
    LiveCounts();
    uint32_t runtimeBlocks;
    uint32_t taskBlocks;
    uint32_t strings;
    uint32_t objects;
    uint32_t observers;
    bool operator==(const LiveCounts &o) const {
        return runtimeBlocks == o.runtimeBlocks && taskBlocks == o.taskBlocks && strings == o.strings &&
               objects == o.objects && observers == o.observers;
    }
};

std::ostream &operator<<(std::ostream &out, const LiveCounts &c);

} // namespace reliability
