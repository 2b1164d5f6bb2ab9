#include "com/BlockPool.h"

#include <cstddef>
#include <utility>

#include "com/RuntimeAllocator.h"

namespace zu::com {
namespace {

constexpr size_t kAlignment = BlockPool::kBlockAlignment;

} // namespace

BlockPool::~BlockPool() { releaseSlabs(); }

size_t BlockPool::roundedUp(size_t bytes) noexcept {
    if (bytes == 0)
        bytes = 1;
    return (bytes + kAlignment - 1) / kAlignment * kAlignment;
}

bool BlockPool::serves(size_t bytes) const noexcept {
    return blockBytes_ == 0 || roundedUp(bytes) == blockBytes_;
}

void *BlockPool::take(size_t bytes) {
    if (blockBytes_ == 0)
        blockBytes_ = roundedUp(bytes);
    void *block = nullptr;
    if (freeBlocks_ != nullptr) {
        block = freeBlocks_;
        freeBlocks_ = freeBlocks_->next;
    } else {
        if (untouched_ == untouchedEnd_)
            addSlab();
        block = untouched_;
        untouched_ += blockBytes_;
    }
    ++inUse_;
    return block;
}

void BlockPool::give(void *block) noexcept {
    auto *freed = static_cast<FreeBlock *>(block);
    freed->next = freeBlocks_;
    freeBlocks_ = freed;
    if (--inUse_ == 0)
        releaseSlabs();
}

void BlockPool::addSlab() {
    constexpr size_t kHeaderBytes = (sizeof(Slab) + kAlignment - 1) / kAlignment * kAlignment;
    char *storage = static_cast<char *>(runtimeAllocate(kHeaderBytes + kBlocksPerSlab * blockBytes_));
    auto *slab = reinterpret_cast<Slab *>(storage);
    slab->next = slabs_;
    slabs_ = slab;
    untouched_ = storage + kHeaderBytes;
    untouchedEnd_ = untouched_ + kBlocksPerSlab * blockBytes_;
}

// Only when no block is in use: every block is free, so the free list goes with the slabs.
void BlockPool::releaseSlabs() noexcept {
    while (slabs_ != nullptr)
        runtimeFree(std::exchange(slabs_, slabs_->next));
    freeBlocks_ = nullptr;
    untouched_ = untouchedEnd_ = nullptr;
}

} // namespace zu::com
