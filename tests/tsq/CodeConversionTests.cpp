// Encoding names and the 8-bit/16-bit conversions beneath the strings.
#include <gtest/gtest.h>

#include <string>

#include <winapi.h>

#include "tsq/Exception.h"
#include "tsq/osdep/AnsiToWide.h"
#include "tsq/osdep/GetCodePageID.h"
#include "tsq/osdep/OSException.h"
#include "tsq/osdep/WideToAnsi.h"
#include "support/WideText.h"

using namespace zu::tsq::osdep;
using zu::tsq::exception::InvalidLocale;

namespace {

// Expects the refusal to carry this exact source file and line, so a change to either reported
// value fails here. A null name is allowed and is replaced in the failure message.
void expectInvalidLocale(const char *name) {
    try {
        GetCodePageID(name);
        ADD_FAILURE() << "accepted " << (name != nullptr ? name : "(null)");
    } catch (const InvalidLocale &e) {
        EXPECT_STREQ(e.sourceFile(), "tsq\\osdep\\_GetCodePageID");
        EXPECT_EQ(e.sourceLine(), 58);
    }
}

} // namespace

TEST(GetCodePageID, KnowsThreeNamesExactly) {
    EXPECT_EQ(GetCodePageID(""), 0u);
    EXPECT_EQ(GetCodePageID("US-ASCII"), 20127u);
    EXPECT_EQ(GetCodePageID("cp932"), 932u);
    // Names are compared whole and with case, so a trailing space is enough to refuse one. The
    // cast gives the null the same type as the literals, without which the list's element type
    // could not be deduced.
    for (const char *name : {"us-ascii", "CP932", "UTF-8", " ", "US-ASCII ", static_cast<const char *>(nullptr)})
        expectInvalidLocale(name);
}

TEST(AnsiToWide, UnknownEncodingIsRefusedEvenForEmptyText) {
    // The name is checked before the range, so a bad encoding is reported even when there is
    // nothing to convert, including for a null range.
    const char *empty = "";
    WCHAR buffer[1];
    WCHAR *end = buffer + 1;
    EXPECT_THROW(AnsiToWideMeasure(empty, empty, "latin1"), InvalidLocale);
    EXPECT_THROW(AnsiToWide(empty, empty, "latin1", buffer, end), InvalidLocale);
    EXPECT_THROW(WideToAnsiMeasure(nullptr, nullptr, "latin1"), InvalidLocale);
}

TEST(AnsiToWide, EmptyRangeNeedsAndWritesNothing) {
    const char *text = "abc";
    WCHAR buffer[4] = {WCHAR('x'), WCHAR('x'), WCHAR('x'), WCHAR('x')};
    // The end pointer goes in as the limit of the buffer and comes back as the end of the written
    // text; with nothing written it falls back to the start.
    WCHAR *end = buffer + 4;
    EXPECT_EQ(AnsiToWideMeasure(text, text, ""), 0u);
    EXPECT_EQ(AnsiToWide(text, text, "", buffer, end), 0u);
    EXPECT_EQ(end, buffer);
    EXPECT_EQ(buffer[0], WCHAR('x'));
}

TEST(AnsiToWide, MeasuresAndConvertsInBothDirections) {
    const std::string text = "Board 7";
    const uint32_t units = AnsiToWideMeasure(text.data(), text.data() + text.size(), "");
    ASSERT_EQ(units, text.size());
    WCHAR widened[16] = {};
    // The limit is exactly the measured size, so a measurement that is too small would make the
    // conversion fail.
    WCHAR *widenedEnd = widened + units;
    EXPECT_EQ(AnsiToWide(text.data(), text.data() + text.size(), "", widened, widenedEnd), units);
    EXPECT_EQ(widenedEnd, widened + units);
    EXPECT_EQ(WideText(widened, units), wide("Board 7"));

    EXPECT_EQ(WideToAnsiMeasure(widened, widenedEnd, "US-ASCII"), units);
    char narrow[16] = {};
    // Here the limit is the whole 16-byte buffer, and the call must pull it back to the 7 bytes
    // written.
    char *narrowEnd = narrow + sizeof narrow;
    EXPECT_EQ(WideToAnsi(widened, widenedEnd, "", narrow, narrowEnd), units);
    EXPECT_EQ(std::string(narrow, narrowEnd), text);
}

TEST(AnsiToWide, TooSmallDestinationThrowsWinErrorFromTheConversion) {
    const std::string text = "longer than two";
    WCHAR tooSmall[2];
    WCHAR *tooSmallEnd = tooSmall + 2;
    // The text has 15 characters and the buffer room for two. The system's own error code must
    // reach the caller inside the exception.
    try {
        AnsiToWide(text.data(), text.data() + text.size(), "", tooSmall, tooSmallEnd);
        // FAIL leaves the test at once, so the opposite direction below is tried only after this
        // one has thrown.
        FAIL() << "no exception";
    } catch (const WinError &e) {
        EXPECT_STREQ(e.sourceFile(), "tsq\\osdep\\AnsiToWide");
        EXPECT_EQ(e.sourceLine(), 173);
        EXPECT_EQ(e.osErrorCode(), ERROR_INSUFFICIENT_BUFFER);
    }

    const WideText source = wide("longer than two");
    char narrow[2];
    char *narrowEnd = narrow + 2;
    try {
        WideToAnsi(source.data(), source.data() + source.size(), "", narrow, narrowEnd);
        FAIL() << "no exception";
    } catch (const WinError &e) {
        EXPECT_STREQ(e.sourceFile(), "tsq\\osdep\\WideToAnsi");
        EXPECT_EQ(e.sourceLine(), 178);
        EXPECT_EQ(e.osErrorCode(), ERROR_INSUFFICIENT_BUFFER);
    }
}

TEST(AnsiToWide, SystemCodePageWidensWindows1252) {
    // The bytes below have the expected meaning only in code page 1252, where 0x80 is the euro
    // sign U+20AC.
    if (GetACP() != 1252)
        GTEST_SKIP() << "system code page " << GetACP();
    const char text[] = "caf\xE9 \x80";
    WCHAR widened[8] = {};
    WCHAR *end = widened + 8;
    // Six bytes leave out the terminator, so six units are expected and none for a closing zero.
    ASSERT_EQ(AnsiToWide(text, text + 6, "", widened, end), 6u);
    EXPECT_EQ(widened[3], WCHAR(0x00E9));
    EXPECT_EQ(widened[5], WCHAR(0x20AC));
}
