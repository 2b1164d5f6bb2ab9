// Equal-sized blocks carved from larger runtime blocks, for structures that make and drop one
// small record at a time on a hot path: a record then costs a pointer swap instead of a trip
// through the runtime allocator. Every slab goes back to the runtime as soon as the last block is
// given back, so an emptied structure holds no memory. Not thread-safe: the owner's lock guards it.
#pragma once

#include <cstddef>

namespace zu::com {

class BlockPool {
public:
    static constexpr size_t kBlocksPerSlab = 64;
    // Blocks keep the alignment of the runtime's own blocks, which suits any object. Spelt out:
    // on the 32-bit target the headers disagree on what max_align_t is.
    static constexpr size_t kBlockAlignment = 16;

    BlockPool() noexcept = default;
    BlockPool(const BlockPool &) = delete;
    BlockPool &operator=(const BlockPool &) = delete;
    ~BlockPool();

    // Whether blocks of this size come from the pool: the first size asked for is the pool's.
    bool serves(size_t bytes) const noexcept;
    // A block of a served size. Throws std::bad_alloc when a new slab is needed and the runtime
    // has no memory for it; the pool is unchanged then.
    void *take(size_t bytes);
    // Returns a block taken from this pool.
    void give(void *block) noexcept;

    size_t blocksInUse() const noexcept { return inUse_; }

private:
    struct FreeBlock {
        FreeBlock *next;
    };
    struct Slab {
        Slab *next;
    };

    static size_t roundedUp(size_t bytes) noexcept;
    void addSlab();
    void releaseSlabs() noexcept;

    size_t blockBytes_ = 0; // 0 until the first request fixes it
    Slab *slabs_ = nullptr;
    FreeBlock *freeBlocks_ = nullptr;
    // Blocks of the newest slab that were never handed out.
    char *untouched_ = nullptr;
    char *untouchedEnd_ = nullptr;
    size_t inUse_ = 0;
};

} // namespace zu::com
