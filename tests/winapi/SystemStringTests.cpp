/*
 * Checks the BSTR functions: the byte count stored in front of the text, the NUL behind it, and
 * copying, resizing and refusal. Contents are compared as WideText of a stated length, because a
 * comparison that stops at the first NUL would miss text after it. Strings that a test obtains are
 * released with SysFreeString, and a resize may replace the pointer, so later steps use the
 * updated one.
 */
#include "support/WideText.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace {

// The count sits in the four bytes just before the pointer; memcpy reads it without relying on
// alignment or on the type stored there.
uint32_t lengthPrefix(BSTR text) {
    uint32_t bytes = 0;
    std::memcpy(&bytes, reinterpret_cast<const char *>(text) - sizeof bytes, sizeof bytes);
    return bytes;
}

TEST(SystemStrings, CopyIsLengthPrefixedAndTerminated) {
    const WideText source = wide({'a', 0x3042, 'c'});
    BSTR text = SysAllocString(source.c_str());
    ASSERT_NE(nullptr, text);
    EXPECT_NE(source.c_str(), text);
    EXPECT_EQ(source, WideText(text, 3));
    EXPECT_EQ(0, text[3]);
    EXPECT_EQ(3u, SysStringLen(text));
    // Three units of two bytes make 6. The prefix counts bytes, not units, and leaves out the
    // terminator.
    EXPECT_EQ(6u, SysStringByteLen(text));
    EXPECT_EQ(6u, lengthPrefix(text));
    SysFreeString(text);
}

TEST(SystemStrings, GivenLengthMayHoldNulsAndMayStartEmpty) {
    const WideText source = wide({'a', 0, 'b', 'c'});
    BSTR text = SysAllocStringLen(source.data(), 3); // takes the NUL, leaves the 'c'
    ASSERT_NE(nullptr, text);
    EXPECT_EQ(3u, SysStringLen(text));
    // Comparing four units takes in the terminator, which must stand where the source has 'c'.
    EXPECT_EQ(wide({'a', 0, 'b', 0}), WideText(text, 4));
    SysFreeString(text);

    // There is no source text here, so just the length and the terminator are checked, not the
    // contents.
    BSTR blank = SysAllocStringLen(nullptr, 2);
    ASSERT_NE(nullptr, blank);
    EXPECT_EQ(2u, SysStringLen(blank));
    EXPECT_EQ(0, blank[2]);
    SysFreeString(blank);

    BSTR empty = SysAllocString(wide("").c_str());
    ASSERT_NE(nullptr, empty);
    EXPECT_EQ(0u, SysStringLen(empty));
    SysFreeString(empty);
}

TEST(SystemStrings, NullIsNoStringAndHasNoLength) {
    EXPECT_EQ(nullptr, SysAllocString(nullptr));
    EXPECT_EQ(0u, SysStringLen(nullptr));
    EXPECT_EQ(0u, SysStringByteLen(nullptr));
    SysFreeString(nullptr);
}

TEST(SystemStrings, ReallocationCopiesTheNewTextAtAnyLength) {
    BSTR text = SysAllocString(wide("abc").c_str());
    ASSERT_NE(nullptr, text);
    const WideText longer = wide("a text well past the first string's length");
    // From 3 units the string grows, shrinks to 1, then to 0, and grows back to 3, so both
    // directions and the empty text are covered.
    for (const WideText &next : {longer, wide("x"), wide(""), wide("abc")}) {
        ASSERT_TRUE(SysReAllocString(&text, next.c_str()));
        ASSERT_NE(nullptr, text);
        EXPECT_EQ(next.size(), SysStringLen(text));
        EXPECT_EQ(next, WideText(text, next.size()));
        EXPECT_EQ(0, text[next.size()]);
    }
    SysFreeString(text);
}

TEST(SystemStrings, ReallocationMayTakeItsTextFromTheStringItself) {
    BSTR text = SysAllocString(wide("prefix and tail").c_str());
    ASSERT_NE(nullptr, text);
    // Offset 7 skips "prefix ". The new text lies inside the string being replaced, so it must be
    // copied before the old block is released or overwritten.
    ASSERT_TRUE(SysReAllocString(&text, text + 7)); // "and tail"
    EXPECT_EQ(wide("and tail"), WideText(text, SysStringLen(text)));
    SysFreeString(text);
}

// This many two-byte units need 8589934590 bytes, which the 32-bit count cannot hold; the call
// must refuse rather than wrap to a smaller size.
TEST(SystemStrings, ImpossibleLengthIsRefused) { EXPECT_EQ(nullptr, SysAllocStringLen(nullptr, 0xFFFFFFFFu)); }

} // namespace
