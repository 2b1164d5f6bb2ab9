/*
 * Serves blocks of one size, fixed by the first take. A take reuses the block given back last,
 * then cuts from the newest slab, and adds a slab only when both are exhausted.
 */
#include "com/BlockPool.h"

#include <cstddef>
#include <utility>

#include "com/RuntimeAllocator.h"

namespace zu::com {

BlockPool::~BlockPool() { releaseSlabs(); }

size_t BlockPool::roundedUp(size_t bytes) noexcept {
    if (bytes == 0)
        bytes = 1;
    // Zero counts as one byte, so 0 gives 16 and 17 gives 32; even the smallest block can hold a
    // FreeBlock link.
    return (bytes + kBlockAlignment - 1) / kBlockAlignment * kBlockAlignment;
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
        // Also true in an empty pool, where both pointers are null.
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
    // The link overwrites the block's first bytes, so the record in it must already be destroyed.
    freed->next = freeBlocks_;
    freeBlocks_ = freed;
    if (--inUse_ == 0)
        releaseSlabs();
}

void BlockPool::addSlab() {
    // A rounded header keeps the first block aligned.
    const size_t headerBytes = roundedUp(sizeof(Slab));
    char *storage = static_cast<char *>(runtimeAllocate(headerBytes + kBlocksPerSlab * blockBytes_));
    auto *slab = reinterpret_cast<Slab *>(storage);
    slab->next = slabs_;
    slabs_ = slab;
    untouched_ = storage + headerBytes;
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
