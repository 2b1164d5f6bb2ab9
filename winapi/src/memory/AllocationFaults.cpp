/*
 * Decides which allocations fail on purpose and hands out the process-wide counters for task
 * memory and strings. The countdown sits in one atomic word, so that arming it and stepping it
 * cannot mix halves from two settings.
 */
#include "memory/AllocationFaults.h"

namespace winapi {

void AllocationFaults::arm(uint32_t after, uint32_t count) {
    state_.store(count == 0 ? 0 : pack(after, count), std::memory_order_relaxed);
}

bool AllocationFaults::nextFails() {
    uint64_t state = state_.load(std::memory_order_relaxed);
    for (;;) {
        if (state == 0)
            return false;
        const uint32_t after = static_cast<uint32_t>(state >> 32);
        const uint32_t count = static_cast<uint32_t>(state);
        const bool fails = after == 0;
        // Armed with after 2 and count 1, the word goes (2,1), (1,1), (0,1), 0: two calls succeed,
        // the third fails and later ones succeed. An endless count is never lowered.
        const uint64_t next = fails ? pack(0, count == kEndless ? count : count - 1) : pack(after - 1, count);
        if (state_.compare_exchange_weak(state, next, std::memory_order_relaxed))
            return fails;
    }
}

AllocationFaults &taskAllocationFaults() {
    static AllocationFaults faults;
    return faults;
}

AllocationFaults &stringAllocationFaults() {
    static AllocationFaults faults;
    return faults;
}

LiveCount &liveTaskBlocks() {
    static LiveCount count;
    return count;
}

LiveCount &liveStrings() {
    static LiveCount count;
    return count;
}

} // namespace winapi
