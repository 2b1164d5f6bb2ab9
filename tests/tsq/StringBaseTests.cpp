// The task-memory strings: layout of their blocks, conversions, copies and the 8-bit assign rule.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

#include "TaskBlocks.h"
#include "support/WideText.h"
#include "tsq/StringBase.h"

using zu::tsq::AnsiString;
using zu::tsq::WideString;

namespace {

// Uses size() and not the terminator, so a wrong size or a zero inside the text shows up in the
// comparison.
WideText textOf(const WideString &s) { return WideText(s.c_str(), s.size()); }

// An 8-bit string of n letters, whose block is exactly n + 1 bytes.
AnsiString lettersOf(size_t n) { return AnsiString(std::string(n, 'x').c_str()); }

} // namespace

// An empty string still owns a readable block with its terminator, so callers can use c_str()
// without a null check. The capacity leaves the terminator out and is therefore 0.
TEST(WideString, EmptyAndNullTextsGiveOneTerminatingUnit) {
    const WideString byDefault;
    const WideString fromNull(static_cast<const char *>(nullptr));
    const WideString fromEmpty("");
    // The list holds pointers because a list of strings would hold copies, and the copies would be
    // tested in place of the originals.
    for (const WideString *s : {&byDefault, &fromNull, &fromEmpty}) {
        EXPECT_TRUE(s->empty());
        EXPECT_EQ(s->size(), 0u);
        EXPECT_EQ(s->capacity(), 0u);
        ASSERT_NE(s->c_str(), nullptr);
        EXPECT_EQ(s->c_str()[0], WCHAR(0));
#ifdef _WIN32
        // Two bytes are one WCHAR, the terminator alone.
        EXPECT_EQ(tsqtest::taskBlockSize(s->c_str()), 2u);
#endif
    }
}

TEST(WideString, WidensAnsiTextWithoutSpareRoom) {
    const WideString s("Board 7");
    EXPECT_EQ(textOf(s), wide("Board 7"));
    EXPECT_EQ(s.capacity(), s.size());
    EXPECT_EQ(s.c_str()[s.size()], WCHAR(0));
    // Short and long texts are converted along different ways.
    for (const size_t n : {size_t(1), size_t(63), size_t(64), size_t(65), size_t(300)}) {
        // The lengths 63, 64 and 65 step across one boundary, and 300 lies far beyond it. Each
        // must end in a terminator and have no room to spare.
        const std::string text(n, 'k');
        const WideString converted(text.c_str());
        EXPECT_EQ(textOf(converted), wide(text.c_str())) << n;
        EXPECT_EQ(converted.capacity(), n) << n;
        EXPECT_EQ(converted.c_str()[n], WCHAR(0)) << n;
    }
}

// Five units and the terminator are 6 x 2 = 12 bytes. Elsewhere than on Windows the block size
// cannot be read, so the test counts blocks instead, one for each string.
TEST(WideString, CopyOfFiveUnitsTakesTwelveBytesAndOutlivesItsSource) {
#ifndef _WIN32
    const uint32_t blocksBefore = tsqtest::liveTaskBlocks();
#endif
    auto source = std::make_unique<WideString>("12345");
    const WideString copy(*source);
#ifdef _WIN32
    EXPECT_EQ(tsqtest::taskBlockSize(copy.c_str()), 12u);
#else
    EXPECT_EQ(tsqtest::liveTaskBlocks(), blocksBefore + 2);
#endif
    EXPECT_NE(copy.c_str(), source->c_str());
    // From here on, a copy that shared the source's block would be reading freed memory.
    source.reset();
    EXPECT_EQ(textOf(copy), wide("12345"));
    EXPECT_EQ(copy.capacity(), 5u);
    EXPECT_EQ(copy.c_str()[5], WCHAR(0));
}

TEST(WideString, AssignmentReplacesTheTextAndFreesTheOldBlock) {
#ifndef _WIN32
    const uint32_t blocksBefore = tsqtest::liveTaskBlocks();
#endif
    {
        // The strings live in an inner scope so that their destructors have run before the blocks
        // are counted; a block left over from any of the assignments would raise that count.
        WideString s("first");
        s = "second text";
        EXPECT_EQ(textOf(s), wide("second text"));
        const WideString other("third");
        s = other;
        EXPECT_EQ(textOf(s), wide("third"));
        // Assigning a string to itself must not free the block before reading from it.
        s = s;
        EXPECT_EQ(textOf(s), wide("third"));
        s = static_cast<const char *>(nullptr);
        EXPECT_TRUE(s.empty());
    }
#ifndef _WIN32
    EXPECT_EQ(tsqtest::liveTaskBlocks(), blocksBefore);
#endif
}

TEST(WideString, CopiesGivenUnitsWithoutSpareRoom) {
    // The literal is split because a hex escape takes every hex digit that follows, and d, e and f
    // are hex digits.
    const WideText units = wide("abc\x01" "def");
    // Takes 3 of 7 units. The unit after them is 1 and not 0, so the terminator checked below must
    // have been written by the string itself.
    const WideString part(units.c_str(), 3);
    EXPECT_EQ(textOf(part), wide("abc"));
    EXPECT_EQ(part.capacity(), 3u);
    EXPECT_EQ(part.c_str()[3], WCHAR(0));
    EXPECT_NE(part.c_str(), units.c_str());
    const WideString none(units.c_str(), 0);
    // With a null source the count of 5 is disregarded and the result is an ordinary empty string.
    const WideString fromNull(nullptr, 5);
    for (const WideString *empty : {&none, &fromNull}) {
        EXPECT_TRUE(empty->empty());
        EXPECT_EQ(empty->c_str()[0], WCHAR(0));
    }
}

TEST(WideString, MoveTakesTheBlockAndLeavesAUsableEmptySource) {
#ifndef _WIN32
    const uint32_t blocksBefore = tsqtest::liveTaskBlocks();
#endif
    {
        WideString source("moved text");
        // This address is followed through both moves, from source to target to assigned, which
        // shows that the block changes hands and no text is copied.
        const WCHAR *block = source.c_str();
        WideString target(std::move(source));
        EXPECT_EQ(target.c_str(), block);
        EXPECT_EQ(textOf(target), wide("moved text"));

        WideString assigned("old");
        assigned = std::move(target);
        EXPECT_EQ(assigned.c_str(), block);
        EXPECT_EQ(textOf(assigned), wide("moved text"));

        // Both moved-from strings must behave like newly built empty ones, down to a readable
        // terminator and being copied.
        for (const WideString *left : {&source, &target}) {
            EXPECT_TRUE(left->empty());
            EXPECT_EQ(left->size(), 0u);
            EXPECT_EQ(left->capacity(), 0u);
            ASSERT_NE(left->c_str(), nullptr);
            EXPECT_EQ(left->c_str()[0], WCHAR(0));
            const WideString copyOfEmpty(*left);
            EXPECT_TRUE(copyOfEmpty.empty());
        }
        // Going through a reference makes the next line a move of the string onto itself, which
        // must keep the text.
        WideString &self = assigned;
        assigned = std::move(self);
        EXPECT_EQ(textOf(assigned), wide("moved text"));
        // Moved-from strings can be filled again, by copy here and from a literal below.
        source = assigned;
        EXPECT_EQ(textOf(source), wide("moved text"));
        target = "again";
        EXPECT_EQ(textOf(target), wide("again"));
        // This takes the block from assigned. The next line then moves the now empty assigned over
        // it, so the text is dropped and fromEmptied ends up empty.
        WideString fromEmptied(std::move(assigned));
        fromEmptied = std::move(assigned); // an emptied source moved again
        EXPECT_TRUE(fromEmptied.empty());
    }
#ifndef _WIN32
    EXPECT_EQ(tsqtest::liveTaskBlocks(), blocksBefore);
#endif
}

TEST(AnsiString, BuildsFromTextAndFromWideText) {
    const AnsiString fromText("Access denied");
    EXPECT_STREQ(fromText.c_str(), "Access denied");
    EXPECT_EQ(fromText.size(), 13u);
    EXPECT_EQ(fromText.capacity(), 13u);

    const WideText w = wide("Varnholt");
    const AnsiString fromWide(w.c_str());
    EXPECT_STREQ(fromWide.c_str(), "Varnholt");
    EXPECT_EQ(fromWide.capacity(), 8u);

    // The casts choose between the char and the WCHAR constructor, since a bare nullptr would fit
    // both. Either gives the same empty string as the default constructor.
    for (const AnsiString &empty :
         {AnsiString(), AnsiString(static_cast<const char *>(nullptr)), AnsiString(static_cast<const WCHAR *>(nullptr))}) {
        EXPECT_TRUE(empty.empty());
        EXPECT_STREQ(empty.c_str(), "");
    }
}

// A block is kept while assigned <= capacity <= 2 x assigned, and otherwise replaced by one of the
// exact size. With 10 characters, 30 > 20 shrinks while 20 stays. With none, twice the length is
// 0, so even a capacity of 1 is given up.
TEST(AnsiString, AssignResizesOnlyWhenTooSmallOrMoreThanTwiceTooLarge) {
    const struct {
        size_t capacity;
        size_t assigned;
        size_t capacityAfter;
    } cases[] = {
        {30, 10, 10}, // more than twice as large: shrinks to 11 bytes
        {20, 10, 20}, // exactly twice: kept
        {5, 10, 10},  // too small: grows to 11 bytes
        {10, 10, 10},
        {1, 0, 0},
        {3, 0, 0},
    };
    const std::string text = "0123456789";
    for (const auto &c : cases) {
        // lettersOf gives the exact starting capacity, on which each row of the table depends.
        AnsiString s = lettersOf(c.capacity);
        s.assign(text.c_str(), c.assigned);
        EXPECT_EQ(s.capacity(), c.capacityAfter) << c.capacity << " <- " << c.assigned;
        // Reading up to the terminator shows that it was placed right after the assigned text,
        // even where a larger block was kept: after the row 20, 10 none of the old letters may
        // follow.
        EXPECT_EQ(std::string(s.c_str()), text.substr(0, c.assigned));
        EXPECT_EQ(s.size(), c.assigned);
#ifdef _WIN32
        EXPECT_EQ(tsqtest::taskBlockSize(s.c_str()), c.capacityAfter + 1);
#endif
    }
}

TEST(AnsiString, AssignOfNullTextEmptiesWhateverTheCount) {
    AnsiString s("some text");
    s.assign(nullptr, 5);
    EXPECT_TRUE(s.empty());
    EXPECT_STREQ(s.c_str(), "");
}

TEST(AnsiString, AssignFromItsOwnText) {
    AnsiString whole("own text");
    const char *begin = whole.c_str();
    // The source is the string's own block. The unchanged address shows that no new block was
    // taken.
    whole.assign(begin, whole.size());
    EXPECT_EQ(whole.c_str(), begin);
    EXPECT_STREQ(whole.c_str(), "own text");
    EXPECT_EQ(whole.size(), 8u);

    // from its own begin nothing changes, not even the length
    AnsiString head("own text");
    head.assign(head.c_str(), 3);
    EXPECT_STREQ(head.c_str(), "own text");
    EXPECT_EQ(head.size(), 8u);

    // a tail of its own text survives the shrinking of the block it lies in
    AnsiString tail(std::string(40, '-').append("tail").c_str());
    // The capacity is 44 and 4 characters are assigned; 44 > 8, so the block shrinks. The source
    // lies at its far end, so the four characters must be brought out before that end is given
    // back.
    tail.assign(tail.c_str() + 40, 4);
    EXPECT_STREQ(tail.c_str(), "tail");
    EXPECT_EQ(tail.capacity(), 4u);

    AnsiString beyond("short text");
    // Only 4 characters lie between offset 6 and the end, and 50 are asked for.
    beyond.assign(beyond.c_str() + 6, 50); // more than it holds: left alone
    EXPECT_STREQ(beyond.c_str(), "short text");
}

TEST(AnsiString, CopiesAreIndependent) {
    auto source = std::make_unique<AnsiString>("message");
    AnsiString copy(*source);
    AnsiString assigned("x");
    // The target starts with room for one character, so it must grow to take "message".
    assigned = *source;
    // Both copies are read only after their source is gone, so neither may point into its block.
    source.reset();
    EXPECT_STREQ(copy.c_str(), "message");
    EXPECT_STREQ(assigned.c_str(), "message");
    assigned = assigned;
    EXPECT_STREQ(assigned.c_str(), "message");
}
