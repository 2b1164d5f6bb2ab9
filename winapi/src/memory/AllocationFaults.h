#pragma once
#include <atomic>
#include <cstdint>

namespace winapi {

// Decides, call by call, whether an allocation is made to fail: the next `after` succeed, then
// `count` fail (kEndless: every one after that). Lock-free, so any thread may allocate.
class AllocationFaults {
public:
    static constexpr uint32_t kEndless = 0xFFFFFFFFu;

    void arm(uint32_t after, uint32_t count);
    // True when this allocation must fail.
    bool nextFails();

private:
    static uint64_t pack(uint32_t after, uint32_t count) { return (static_cast<uint64_t>(after) << 32) | count; }

    std::atomic<uint64_t> state_{0}; // high half: successes left; low half: failures left
};

// Blocks handed out and not yet freed.
class LiveCount {
public:
    void added() { count_.fetch_add(1, std::memory_order_relaxed); }
    void removed() { count_.fetch_sub(1, std::memory_order_relaxed); }
    uint32_t value() const { return count_.load(std::memory_order_relaxed); }

private:
    std::atomic<uint32_t> count_{0};
};

AllocationFaults &taskAllocationFaults();
AllocationFaults &stringAllocationFaults();
LiveCount &liveTaskBlocks();
LiveCount &liveStrings();

} // namespace winapi
