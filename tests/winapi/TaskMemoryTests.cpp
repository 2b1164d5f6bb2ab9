/*
 * Checks that task memory blocks keep their contents when resized, and what null pointers and zero
 * sizes do.
 */
#include <winapi.h>

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(TaskMemory, ReallocationKeepsTheContents) {
    auto *block = static_cast<char *>(CoTaskMemAlloc(4));
    ASSERT_NE(nullptr, block);
    std::memcpy(block, "abc", 4);
    auto *grown = static_cast<char *>(CoTaskMemRealloc(block, 1 << 16));
    ASSERT_NE(nullptr, grown);
    EXPECT_STREQ("abc", grown);
    // Writing the last byte, at index 65535, uses the block to its full new size.
    grown[(1 << 16) - 1] = 'z';
    CoTaskMemFree(grown);
}

TEST(TaskMemory, NullAndZeroFollowTheSystemsRules) {
    void *empty = CoTaskMemAlloc(0);
    EXPECT_NE(nullptr, empty);
    EXPECT_EQ(nullptr, CoTaskMemRealloc(empty, 0)); // frees the block
    // With a null block, reallocation acts as a plain allocation.
    void *fresh = CoTaskMemRealloc(nullptr, 8);
    EXPECT_NE(nullptr, fresh);
    CoTaskMemFree(fresh);
    CoTaskMemFree(nullptr);
}

} // namespace
