// Checked 32-bit counts: the last value that fits and the first that does not.
#include <gtest/gtest.h>

#include "tsq/Exception.h"
#include "tsq/SafeInteger.h"

using zu::tsq::SafeInteger;
using zu::tsq::exception::OutOfRange;

namespace {

// Both the type and the throw site are checked. An exception other than OutOfRange passes through
// and fails the calling test.
template <class Operation> void expectOutOfRangeAt(Operation operation, int32_t line) {
    try {
        operation();
        ADD_FAILURE() << "no exception";
    } catch (const OutOfRange &e) {
        EXPECT_STREQ(e.sourceFile(), "tsq/SafeInteger");
        EXPECT_EQ(e.sourceLine(), line);
    }
}

} // namespace

TEST(SafeInteger, AdditionUpToTheTopAndNoFurther) {
    EXPECT_EQ(SafeInteger(0xFFFFFFFEu).plus(1).value(), 0xFFFFFFFFu);
    EXPECT_EQ(SafeInteger(0).plus(0xFFFFFFFFu).value(), 0xFFFFFFFFu);
    expectOutOfRangeAt([] { SafeInteger(0xFFFFFFFFu).plus(1); }, 125);
    // The larger operand may stand on either side: 2 + 0xFFFFFFFE is also 0x100000000.
    expectOutOfRangeAt([] { SafeInteger(2).plus(0xFFFFFFFEu); }, 125);
}

// 0x7FFFFFFF doubled is 0xFFFFFFFE and still fits; 0x80000000 doubled would be 2 to the power 32.
// This check stamps a line of its own, 194.
TEST(SafeInteger, DoublingWhileBit31IsClear) {
    EXPECT_EQ(SafeInteger(0x7FFFFFFFu).timesTwo().value(), 0xFFFFFFFEu);
    EXPECT_EQ(SafeInteger(0).timesTwo().value(), 0u);
    expectOutOfRangeAt([] { SafeInteger(0x80000000u).timesTwo(); }, 194);
}

TEST(SafeInteger, SizesBeyond32BitsAreOutOfRange) {
    EXPECT_EQ(SafeInteger::fromSize(0xFFFFFFFFu).value(), 0xFFFFFFFFu);
    // Where size_t has 32 bits, the sum below would wrap to 0 and nothing could be out of range.
    // The expected line is the same one as for plus().
    if constexpr (sizeof(size_t) > 4)
        expectOutOfRangeAt([] { SafeInteger::fromSize(size_t(0xFFFFFFFFu) + 1); }, 125);
}
