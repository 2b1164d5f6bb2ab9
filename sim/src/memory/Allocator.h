// The runtime allocator: malloc'ed blocks, counted while live, with injectable failures.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vornsim {

void *allocateBlock(size_t size);
void releaseBlock(void *block);
uint32_t liveBlocks();
// Bytes asked for by the blocks counted in liveBlocks (modulo 2^32).
uint32_t liveBytes();

// The next `after` allocations succeed, then `count` fail (kFailForever: all that follow);
// (0, 0) switches injection off.
inline constexpr uint32_t kFailForever = 0xFFFFFFFFu;
void failAllocations(uint32_t after, uint32_t count);

} // namespace vornsim
