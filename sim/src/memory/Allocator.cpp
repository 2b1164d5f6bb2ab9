#include "memory/Allocator.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <mutex>

#ifdef _WIN32
#include <malloc.h>
#endif

namespace vornsim {
namespace {

std::atomic<uint32_t> live{0};
std::atomic<uint32_t> liveSize{0};

// Each block is preceded by its size, so that a release knows how many bytes go; the header
// keeps the block at the alignment the allocator gives.
struct alignas(16) BlockHeader {
    size_t size;
};

// Injection is rare; a flag keeps the common path free of the lock.
class FailurePlan {
public:
    void set(uint32_t after, uint32_t count) {
        std::lock_guard<std::mutex> guard(mutex_);
        succeedFirst_ = after;
        failCount_ = count;
        armed_.store(count != 0, std::memory_order_release);
    }

    bool nextFails() {
        if (!armed_.load(std::memory_order_acquire))
            return false;
        std::lock_guard<std::mutex> guard(mutex_);
        if (failCount_ == 0)
            return false;
        if (succeedFirst_ > 0) {
            --succeedFirst_;
            return false;
        }
        if (failCount_ != kFailForever && --failCount_ == 0)
            armed_.store(false, std::memory_order_release);
        return true;
    }

private:
    std::mutex mutex_;
    std::atomic<bool> armed_{false};
    uint32_t succeedFirst_ = 0;
    uint32_t failCount_ = 0;
};

// The 32-bit Windows C runtime's malloc aligns to 8 bytes only, less than the compiler assumes
// for new'd memory (16; headers there disagree on max_align_t, so the number is spelt out).
void *alignedForAnyObject(size_t size) {
#ifdef _WIN32
    constexpr size_t kAnyObjectAlignment = 16;
    return _aligned_malloc(size, kAnyObjectAlignment);
#else
    return std::malloc(size);
#endif
}

void freeAligned(void *block) {
#ifdef _WIN32
    _aligned_free(block);
#else
    std::free(block);
#endif
}

FailurePlan &failurePlan() {
    static FailurePlan *plan = new FailurePlan; // outlives every static destructor that frees
    return *plan;
}

} // namespace

void *allocateBlock(size_t size) {
    if (failurePlan().nextFails())
        return nullptr;
    if (size > SIZE_MAX - sizeof(BlockHeader))
        return nullptr;
    auto *header = static_cast<BlockHeader *>(alignedForAnyObject(sizeof(BlockHeader) + size));
    if (header == nullptr)
        return nullptr;
    header->size = size;
    live.fetch_add(1, std::memory_order_relaxed);
    liveSize.fetch_add(uint32_t(size), std::memory_order_relaxed);
    return header + 1;
}

void releaseBlock(void *block) {
    if (block == nullptr)
        return;
    BlockHeader *header = static_cast<BlockHeader *>(block) - 1;
    liveSize.fetch_sub(uint32_t(header->size), std::memory_order_relaxed);
    live.fetch_sub(1, std::memory_order_relaxed);
    freeAligned(header);
}

uint32_t liveBlocks() { return live.load(std::memory_order_relaxed); }

uint32_t liveBytes() { return liveSize.load(std::memory_order_relaxed); }

void failAllocations(uint32_t after, uint32_t count) { failurePlan().set(after, count); }

} // namespace vornsim
