// Standard-container allocator that takes single nodes from a BlockPool and anything else from
// the runtime allocator. Node containers (maps, sets, lists) ask for one node at a time, so all
// their nodes come from the pool; the pool outlives the container that uses it.
#pragma once

#include <cstddef>

#include "com/BlockPool.h"
#include "com/RuntimeAllocator.h"

namespace zu::com {

template <class T> class PoolAllocator {
public:
    using value_type = T;

    explicit PoolAllocator(BlockPool &pool) noexcept : pool_(&pool) {}
    template <class U> PoolAllocator(const PoolAllocator<U> &other) noexcept : pool_(other.pool()) {}

    T *allocate(size_t n) {
        if (fromPool(n))
            return static_cast<T *>(pool_->take(sizeof(T)));
        return RuntimeAllocator<T>().allocate(n);
    }
    void deallocate(T *block, size_t n) noexcept {
        if (fromPool(n))
            pool_->give(block);
        else
            RuntimeAllocator<T>().deallocate(block, n);
    }

    BlockPool *pool() const noexcept { return pool_; }

    template <class U> bool operator==(const PoolAllocator<U> &other) const noexcept { return pool_ == other.pool(); }
    template <class U> bool operator!=(const PoolAllocator<U> &other) const noexcept { return pool_ != other.pool(); }

private:
    bool fromPool(size_t n) const noexcept { return n == 1 && pool_->serves(sizeof(T)); }

    BlockPool *pool_;
};

} // namespace zu::com
