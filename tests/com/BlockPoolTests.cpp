// The block pool: distinct aligned blocks, reuse, slabs returned with the last block, and a
// failed slab leaving the pool as it was.
#include <cstdint>
#include <cstring>
#include <new>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "com/BlockPool.h"
#include "vornSim.h"

using zu::com::BlockPool;

namespace {

constexpr size_t kBlock = 40;

// Measures runtime blocks against a baseline taken after the reset, so the tests can expect plain
// slab counts.
class BlockPoolTest : public ::testing::Test {
protected:
    void SetUp() override {
        vornSimReset();
        blocksAtStart_ = vornSimLiveBlocks();
    }
    // Clears a failure that a test armed but did not use up, so it cannot hit the next test.
    void TearDown() override { vornSimFailAllocations(0, 0); }

    uint32_t runtimeBlocks() const { return vornSimLiveBlocks() - blocksAtStart_; }

    uint32_t blocksAtStart_ = 0;
};

TEST_F(BlockPoolTest, BlocksAreDistinctAlignedAndTakeOneSlabPerFullSet) {
    BlockPool pool;
    std::vector<void *> blocks;
    // One block more than a slab holds, so the last round must bring in a second slab.
    for (size_t i = 0; i < BlockPool::kBlocksPerSlab + 1; ++i) {
        blocks.push_back(pool.take(kBlock));
        // Each block is filled with its own index and its last byte is read back after the loop;
        // overlapping blocks would have overwritten each other.
        std::memset(blocks.back(), int(i), kBlock);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(blocks.back()) % BlockPool::kBlockAlignment, 0u);
        EXPECT_EQ(runtimeBlocks(), i < BlockPool::kBlocksPerSlab ? 1u : 2u) << i;
    }
    EXPECT_EQ(std::set<void *>(blocks.begin(), blocks.end()).size(), blocks.size());
    for (size_t i = 0; i < blocks.size(); ++i)
        EXPECT_EQ(static_cast<unsigned char *>(blocks[i])[kBlock - 1], static_cast<unsigned char>(i)) << i;
    for (void *block : blocks)
        pool.give(block);
    EXPECT_EQ(pool.blocksInUse(), 0u);
    EXPECT_EQ(runtimeBlocks(), 0u) << "the last block given back returns every slab";
}

TEST_F(BlockPoolTest, AGivenBlockIsTakenAgainBeforeNewStorage) {
    BlockPool pool;
    // This block stays out while the other is given back; otherwise the pool would be empty and
    // return its slab, and the reuse could not be seen.
    void *kept = pool.take(kBlock);
    void *given = pool.take(kBlock);
    pool.give(given);
    EXPECT_EQ(pool.take(kBlock), given);
    EXPECT_EQ(runtimeBlocks(), 1u);
    pool.give(given);
    pool.give(kept);
    EXPECT_EQ(runtimeBlocks(), 0u);
}

TEST_F(BlockPoolTest, AFailedSlabThrowsAndLeavesThePoolUsable) {
    BlockPool pool;
    std::vector<void *> blocks;
    for (size_t i = 0; i < BlockPool::kBlocksPerSlab; ++i)
        blocks.push_back(pool.take(kBlock));
    // The first slab is full by now, so the next take needs an allocation and meets the failure.
    vornSimFailAllocations(0, 1);
    EXPECT_THROW(pool.take(kBlock), std::bad_alloc);
    // The refused take must not be counted as a block in use.
    EXPECT_EQ(pool.blocksInUse(), BlockPool::kBlocksPerSlab);
    blocks.push_back(pool.take(kBlock)); // the failure was a single one
    EXPECT_EQ(runtimeBlocks(), 2u);
    for (void *block : blocks)
        pool.give(block);
    EXPECT_EQ(runtimeBlocks(), 0u);
}

TEST_F(BlockPoolTest, OnlyTheFirstSizeIsServed) {
    BlockPool pool;
    // A pool that has handed out nothing still accepts this size; the take below fixes it.
    EXPECT_TRUE(pool.serves(24));
    void *block = pool.take(24);
    EXPECT_TRUE(pool.serves(20)) << "sizes that round to the same block are the same";
    EXPECT_FALSE(pool.serves(200));
    pool.give(block);
    EXPECT_FALSE(pool.serves(200)) << "the size stays fixed once the pool is empty again";
}

} // namespace
