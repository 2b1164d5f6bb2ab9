/*
 * Checks the simulated runtime's version word and its allocator: how versions are set, compared
 * and printed, how live blocks and bytes are counted, and how planned allocation failures strike.
 * The fixture resets the runtime around each test that changes its state, while the pure version
 * functions use plain tests. Counts are compared with a value taken at the start, so they need not
 * begin at zero.
 */
#include "SimTestSupport.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

using simtest::SimTest;

TEST_F(SimTest, VersionIsTheDefaultUntilSetAndAgainAfterReset) {
    EXPECT_EQ(vornGetCurrentVersion(), VORN_SIM_DEFAULT_VERSION);
    vornSimSetVersion(0x01A0C000u);
    EXPECT_EQ(vornGetCurrentVersion(), 0x01A0C000u);
    vornSimReset();
    // Spelled out rather than named, so that a change to the default constant alone is noticed
    // here.
    EXPECT_EQ(vornGetCurrentVersion(), 0x1000C001u);
}

TEST(SimVersion, ComparesFieldsFromMajorToBuild) {
    struct Case { uint32_t a, b; int sign; };
    const Case cases[] = {
        {0x01B0C000u, 0x01B0C000u, 0},
        {0x01A0C000u, 0x01B0C000u, -1}, // older minor
        {0x02000000u, 0x01FFFFFFu, 1},  // major outweighs everything below it
        {0x01B08005u, 0x01B0C000u, -1}, // beta before final, whatever the build
        {0x01B0C001u, 0x01B0C000u, 1},
        {0xFF000000u, 0x01000000u, 1},  // unsigned: a high major is not negative
    };
    for (const Case &c : cases) {
        const int32_t result = vornCompareVersion(c.a, c.b);
        // Reduces the result to -1, 0 or 1, since only its sign is checked, not its size.
        EXPECT_EQ((result > 0) - (result < 0), c.sign) << std::hex << c.a << " vs " << c.b;
    }
}

// The cases fix the layout: 0x01B14002 is major 0x01, minor 0xB, a third field 1, then 0x4002,
// whose top two bits 01 give 'a' and whose low 14 bits give build 2. A third field of zero is left
// out, as in "2.0d0".
TEST(SimVersion, TextNamesPhaseAndBuildAndFitsSixteenBytes) {
    struct Case { uint32_t word; const char *text; };
    const Case cases[] = {
        {0x1000C001u, "16.0f1"},
        {0x01B08003u, "1.11b3"},
        {0x01B14002u, "1.11.1a2"},
        {0x02000000u, "2.0d0"},
        {0xFFFFFFFFu, "255.15.15f16383"}, // the longest: 15 characters
    };
    for (const Case &c : cases) {
        char buffer[16 + 4];
        std::memset(buffer, 'X', sizeof buffer);
        vornVersionToString(c.word, buffer);
        EXPECT_STREQ(buffer, c.text);
        // The longest text fills indexes 0 to 14 and its terminator index 15, so index 16 must
        // still hold the fill.
        EXPECT_EQ(buffer[16], 'X') << "wrote past the 16-byte buffer";
    }
}

TEST_F(SimTest, LiveBlocksCountWhatIsNotYetFreedAndBlocksAreAligned) {
    const uint32_t before = vornSimLiveBlocks();
    void *a = _memNewUsingCRT(24, 0, nullptr);
    // A request for zero bytes still gives a block of its own, which counts until it is freed.
    void *b = _memNewUsingCRT(0, 0, nullptr);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // 16: what the compilers of both builds assume for new'd memory, whatever max_align_t says.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % std::max<size_t>(alignof(std::max_align_t), 16), 0u);
    EXPECT_EQ(vornSimLiveBlocks(), before + 2);
    _memDelete(a);
    _memDelete(nullptr);
    EXPECT_EQ(vornSimLiveBlocks(), before + 1);
    _memDelete(b);
    EXPECT_EQ(vornSimLiveBlocks(), before);
}

TEST_F(SimTest, LiveBytesCountWhatWasAskedForUntilFreed) {
    const uint32_t before = vornSimLiveBytes();
    void *a = _memNewUsingCRT(24, 0, nullptr);
    void *b = _memNewUsingCRT(1000, 0, nullptr);
    void *empty = _memNewUsingCRT(0, 0, nullptr);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(empty, nullptr);
    // 24 + 1000 + 0: the empty block adds to the block count but not to the bytes.
    EXPECT_EQ(vornSimLiveBytes(), before + 1024);
    std::memset(b, 0xA5, 1000); // the whole block is usable
    _memDelete(b);
    EXPECT_EQ(vornSimLiveBytes(), before + 24);
    _memDelete(empty);
    _memDelete(a);
    EXPECT_EQ(vornSimLiveBytes(), before);
}

// Which of ten allocations fail under each plan.
TEST_F(SimTest, InjectedFailuresHitExactlyThePlannedAllocations) {
    // `after` allocations succeed, then `count` fail, then the rest succeed: {3, 2} passes calls 0
    // to 2 and refuses 3 and 4. With {2, 0xFFFFFFFF} a 32-bit sum of the two would wrap to 1, yet
    // every call from the third on must fail.
    struct Case { uint32_t after, count; const char *pattern; };
    const Case cases[] = {
        {2, 1, "..x......."},          // only the third
        {0, 1, "x........."},          // only the next one
        {3, 2, "...xx....."},
        {2, 0xFFFFFFFFu, "..xxxxxxxx"}, // all from the third on
        {0, 0, ".........."},          // off
    };
    for (const Case &c : cases) {
        vornSimFailAllocations(c.after, c.count);
        std::string seen;
        std::vector<void *> blocks;
        for (int i = 0; i < 10; ++i) {
            int32_t status = 0;
            void *block = _memNewUsingCRT(8, 0, &status);
            seen += block == nullptr ? 'x' : '.';
            EXPECT_EQ(status < 0, block == nullptr);
            blocks.push_back(block);
        }
        // Refused allocations are in the list as null, which _memDelete accepts.
        for (void *block : blocks)
            _memDelete(block);
        vornSimFailAllocations(0, 0);
        EXPECT_EQ(seen, c.pattern) << "after " << c.after << ", count " << c.count;
    }
}

TEST_F(SimTest, ResetAndZeroPlanSwitchInjectionOff) {
    vornSimFailAllocations(0, 0xFFFFFFFFu);
    // Shows that the plan is in force, so that the success after the reset means something.
    EXPECT_EQ(_memNewUsingCRT(8, 0, nullptr), nullptr);
    vornSimReset();
    void *block = _memNewUsingCRT(8, 0, nullptr);
    EXPECT_NE(block, nullptr);
    _memDelete(block);
}

} // namespace
