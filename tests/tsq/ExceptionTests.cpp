// The exception hierarchy: fixed texts and codes, throw-site stamps, and what the system error
// exceptions capture and keep.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include <winapi.h>

#include "tsq/Exception.h"
#include "tsq/SafeInteger.h"
#include "tsq/osdep/OSException.h"
#include "tsq/osdep/SystemMessage.h"

using zu::tsq::exception::Exception;
using zu::tsq::exception::InvalidLocale;
using zu::tsq::exception::OutOfRange;
using zu::tsq::exception::withSource;
using zu::tsq::osdep::OSException;
using zu::tsq::osdep::WinError;

namespace {

// The WinError constructor takes no argument and reads the calling thread's last-error value, so
// no other call that might set that value may come between these two lines. For example,
// winErrorFor(5) yields an object whose osErrorCode() is 5.
WinError winErrorFor(DWORD osError) {
    SetLastError(osError);
    return WinError();
}

} // namespace

TEST(Exception, FixedTextsAndCodesThroughTheBase) {
    const Exception plain;
    const OutOfRange outOfRange;
    const InvalidLocale invalidLocale;
    const OSException os;
    struct Case {
        // A reference, not a value: a copy into an Exception would slice off the derived part and
        // with it the text under test. The four objects must therefore outlive the table.
        const Exception &e;
        const char *text;
        // The 0x8ABC codes have their top bit set and are negative as int32_t; without the
        // explicit cast the braces would reject them as narrowing.
        int32_t code;
    } cases[] = {
        {plain, "unspecified exception", -1},
        {outOfRange, "Out of range", int32_t(0x8ABC7007u)},
        {invalidLocale, "Invalid locale", int32_t(0x8ABC7024u)},
        {os, "Unknown error", 42},
    };
    for (const Case &c : cases) {
        const std::exception &asStd = c.e;
        EXPECT_STREQ(asStd.what(), c.text);
        EXPECT_EQ(c.e.errorCode(), c.code) << c.text;
        EXPECT_EQ(c.e.sourceFile(), nullptr) << c.text;
        EXPECT_EQ(c.e.sourceLine(), 0) << c.text;
    }
    // A default OSException pairs error number 0 with code 42, whereas a captured error 0 maps to
    // code 0, as the WinError table shows.
    EXPECT_EQ(os.osErrorCode(), 0u);
}

TEST(Exception, WithSourceStampsTheThrowSiteAndKeepsTheKind) {
    static const char kModule[] = "tsq\\osdep\\Somewhere";
    try {
        // The stamp is added before the throw, and the text checked below shows that the
        // InvalidLocale was not reduced to a plain Exception on the way.
        throw withSource(InvalidLocale(), kModule, 77);
    } catch (const Exception &e) {
        EXPECT_EQ(e.sourceFile(), kModule); // the pointer itself, never a copy
        EXPECT_EQ(e.sourceLine(), 77);
        EXPECT_STREQ(e.what(), "Invalid locale");
    }
}

TEST(Exception, CheckedAdditionThrowsOutOfRangeFromItsSite) {
    try {
        // 0xFFFFFFF0 + 0x10 is 0x100000000, exactly one more than 32 bits can hold.
        zu::tsq::SafeInteger(0xFFFFFFF0u).plus(0x10);
        FAIL() << "no exception";
    } catch (const Exception &e) {
        EXPECT_STREQ(e.what(), "Out of range");
        EXPECT_EQ(e.errorCode(), int32_t(0x8ABC7007u));
        EXPECT_STREQ(e.sourceFile(), "tsq/SafeInteger");
        // The stamped line is compared as a number, so changing it for plus() means changing it
        // here and in the SafeInteger tests as well.
        EXPECT_EQ(e.sourceLine(), 125);
    }
}

// Several system errors share one code, such as 2, 3 and 15 giving 7, so the original number must
// stay readable beside it. The last row holds numbers without a mapping of their own; they get 42.
TEST(WinError, MapsWindowsErrorNumbers) {
    const struct {
        DWORD osError;
        int32_t code;
    } cases[] = {
        {0, 0},   {2, 7},   {3, 7},   {15, 7},  {4, 11}, {5, int32_t(0x80070005u)},
        {6, 1},   {87, 1},  {8, 2},   {14, 2},  {11, 23}, {16, 8}, {19, 8}, {32, 8}, {33, 8},
        {20, 37}, {23, -508}, {38, 4}, {39, 9}, {80, -98},
        {1, 42},  {1234, 42}, {0xFFFFFFFFu, 42},
    };
    for (const auto &c : cases) {
        const WinError e = winErrorFor(c.osError);
        EXPECT_EQ(e.errorCode(), c.code) << "error " << c.osError;
        EXPECT_EQ(e.osErrorCode(), c.osError);
    }
}

TEST(WinError, CapturesTheSystemTextWithoutItsFullStopAndLineBreak) {
    const WinError e = winErrorFor(ERROR_ACCESS_DENIED);
    EXPECT_STREQ(e.what(), "Access denied");
    EXPECT_EQ(e.errorCode(), int32_t(0x80070005u));
    EXPECT_EQ(e.osErrorCode(), 5u);
}

// The mapping and the text are separate lookups: this number has neither, so both fall back, to 42
// and to the default text.
TEST(WinError, KeepsUnknownErrorWhenTheSystemHasNoText) {
    const WinError e = winErrorFor(0x7FFFFF01u);
    EXPECT_STREQ(e.what(), "Unknown error");
    EXPECT_EQ(e.errorCode(), 42);
}

// One full stop directly before the carriage return goes too, so "Access denied.\r\n" gives 13 of
// its 16 characters. Without a carriage return nothing is cut, and "Unbroken text." keeps its full
// stop.
TEST(WinError, SystemTextIsCutAtTheFirstCarriageReturn) {
    const struct {
        const char *text;
        const char *expected;
    } cases[] = {
        {"Access denied.\r\n", "Access denied"},
        {"Two lines.\r\nSecond line.\r\n", "Two lines"},
        {"No full stop\r\n", "No full stop"}, // the last letter stays
        {"\r\n", ""},
        {".\r\n", ""},
        {"Unbroken text.", "Unbroken text."},
        {"", ""},
    };
    for (const auto &c : cases) {
        // The result is a count and the text itself is not changed, so the expected string is
        // built from the first n characters.
        const size_t n = zu::tsq::osdep::firstSentenceLength(c.text, std::strlen(c.text));
        EXPECT_EQ(std::string(c.text, n), c.expected) << c.text;
    }
}

TEST(WinError, CopyOutlivesItsSource) {
    // The source lives on the heap so that it can be destroyed before the copy is read; a text
    // shared by pointer would dangle by then.
    auto source = std::make_unique<WinError>(withSource(winErrorFor(ERROR_ACCESS_DENIED), "m", 9));
    const WinError copy(*source);
    // Both sides are char pointers, so this compares addresses and not characters.
    EXPECT_NE(copy.what(), source->what()); // a text of its own
    source.reset();
    EXPECT_STREQ(copy.what(), "Access denied");
    EXPECT_EQ(copy.osErrorCode(), 5u);
    EXPECT_STREQ(copy.sourceFile(), "m");
    EXPECT_EQ(copy.sourceLine(), 9);

    OSException assigned;
    // A plain OSException takes over the captured text as well, replacing its default "Unknown
    // error".
    assigned = copy;
    EXPECT_STREQ(assigned.what(), "Access denied");
}
