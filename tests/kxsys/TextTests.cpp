/*
 * These tests pin the exact texts made from raw values: UTF-8 and UTF-16 conversions, GUIDs,
 * timestamps, property values, tag names and status codes. Most of them compare a function's
 * result with a literal and share no state, so they can run in any order. The wall clock test is
 * the exception, as it compares the current time with the system clock.
 */
#include "com/StatusText.h"
#include "report/TagNames.h"
#include "report/ValueText.h"
#include "report/WallClock.h"
#include "text/Utf8.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>

namespace kxsys {
namespace {

// Taking single code units makes it possible to write lone surrogates and embedded NULs, which an
// ordinary literal cannot express reliably.
WideString wide(std::initializer_list<uint16_t> units) {
    WideString text;
    for (uint16_t unit : units)
        text += static_cast<OLECHAR>(unit);
    return text;
}

TEST(Utf8, ConvertsEveryPlaneAndReplacesBrokenSurrogates) {
    struct Case {
        WideString utf16;
        std::string utf8;
    } cases[] = {
        {wide({'A', 'b'}), "Ab"},
        {wide({0xE9, 0x20AC}), "\xC3\xA9\xE2\x82\xAC"},            // é €
        {wide({0xD83D, 0xDE00}), "\xF0\x9F\x98\x80"},               // U+1F600, a surrogate pair
        {wide({0xD83D, 'x'}), "\xEF\xBF\xBDx"},                     // high surrogate alone
        {wide({0xDE00}), "\xEF\xBF\xBD"},                           // low surrogate alone
        {wide({'a', 0, 'b'}), std::string("a\0b", 3)},              // embedded NUL kept
    };
    for (const Case &c : cases) {
        EXPECT_EQ(toUtf8(c.utf16), c.utf8);
    }
    // Three characters become four units, since U+1F600 lies beyond 0xFFFF: 0x10000 + (0x3D << 10)
    // + 0x200.
    EXPECT_EQ(toWide("\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"), wide({0xE9, 0x20AC, 0xD83D, 0xDE00}));
    // Stray continuation, overlong form, encoded surrogate, truncated sequence.
    EXPECT_EQ(toWide("\x80" "a"), wide({0xFFFD, 'a'}));
    // In these broken inputs each byte gives its own U+FFFD: two here, three for the encoded
    // surrogate and two for the truncated sequence.
    EXPECT_EQ(toWide("\xC0\xAF"), wide({0xFFFD, 0xFFFD}));
    EXPECT_EQ(toWide("\xED\xA0\x80"), wide({0xFFFD, 0xFFFD, 0xFFFD}));
    EXPECT_EQ(toWide("\xE2\x82"), wide({0xFFFD, 0xFFFD}));
}

TEST(ValueText, GuidsAreUpperCaseInBraces) {
    const GUID id = {0x0BE8EF24, 0x2B06, 0x40ED, {0x80, 0x87, 0x1A, 0x69, 0x5C, 0xC0, 0x68, 0x4D}};
    EXPECT_EQ(guidText(id), "{0BE8EF24-2B06-40ED-8087-1A695CC0684D}");
}

// Seconds count from 1904, and 2082844800 of them lead to 1970. The fraction is in units of 2^-64
// second, so 2^62 is a quarter, and it is left out when zero. The largest fraction is cut to
// .999999, because rounding up would carry into the next second. Negative seconds reach back
// before the epoch.
TEST(ValueText, TimestampsAreIso8601FromThe1904Epoch) {
    struct Case {
        int64_t seconds;
        uint64_t fraction;
        const char *text;
    } cases[] = {
        {0, 0, "1904-01-01T00:00:00Z"},
        {2082844800, 0, "1970-01-01T00:00:00Z"},
        {int64_t(2082844800) + 951782400, 0, "2000-02-29T00:00:00Z"}, // leap day of a century leap year
        {3539594096, 0, "2016-02-29T12:34:56Z"},
        {-1, 0, "1903-12-31T23:59:59Z"},
        {0, uint64_t(1) << 62, "1904-01-01T00:00:00.250000Z"},
        {0, ~uint64_t(0), "1904-01-01T00:00:00.999999Z"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(timestampText({c.fraction, c.seconds}), c.text) << c.seconds;
}

TEST(ValueText, WallClockMatchesTheSystemClock) {
    // The same clock on both sides: time() may read a coarser clock that lags a tick behind.
    const auto secondsNow = [] {
        using namespace std::chrono;
        return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
    };
    // The order of the three readings matters: the value under test lies between the two others,
    // so no tolerance is needed.
    const int64_t before = secondsNow();
    const kxSysAttrTimestampUTC now = currentTime();
    const int64_t after = secondsNow();
    EXPECT_GE(now.seconds - 2082844800, before);
    EXPECT_LE(now.seconds - 2082844800, after);
}

TEST(ValueText, TableTextOfEachType) {
    EXPECT_EQ(valueText(true), "true");
    // The casts choose the property type: signed numbers are shown in decimal only, unsigned ones
    // with their hex form added.
    EXPECT_EQ(valueText(int32_t(-100)), "-100");
    EXPECT_EQ(valueText(uint32_t(0x1D7A)), "7546 (0x1D7A)");
    EXPECT_EQ(valueText(uint32_t(0xFFFFFFFF)), "4294967295 (0xFFFFFFFF)");
    EXPECT_EQ(valueText(0.5), "0.5");
    EXPECT_EQ(valueText(std::string()), "\"\"");
    EXPECT_EQ(valueText(std::monostate{}), "(unreadable)");
}

TEST(TagNames, KnownTagsByNameAndOthersInHex) {
    EXPECT_EQ(tagName(kTagVendorName), "kTagVendorName");
    EXPECT_EQ(tagName(kTagFixed1001), "kTagFixed1001");
    EXPECT_EQ(tagName(kTagFixed102A), "kTagFixed102A");
    EXPECT_EQ(tagName(kTagNodeGuid), "kTagNodeGuid");
    // Unknown tags get hex without padding, and zero keeps one digit.
    EXPECT_EQ(tagName(0x1234567), "0x1234567");
    EXPECT_EQ(tagName(0), "0x0");
    EXPECT_EQ(typeName(kxSysTypeULong), "ulong");
    EXPECT_EQ(typeName(kxSysTypeTimestamp), "timestamp");
    EXPECT_EQ(typeName(9), "type 9");
}

TEST(StatusText, HexWithMeaningAndOperationSpecificFailures) {
    EXPECT_EQ(statusText(KXSYS_E_NO_ITEM), "0x80040375 (no device with that item name)");
    // The same code reads differently by operation: only the named call gives E_FAIL this special
    // meaning.
    EXPECT_EQ(statusText(E_FAIL, "createSysApiExpert"), "0x80004005 (runtime library missing or older than 1.11)");
    EXPECT_EQ(statusText(E_FAIL, "GetItemProperties"), "0x80004005 (unspecified failure)");
    EXPECT_EQ(statusText(E_OUTOFMEMORY), "0x8007000E (out of memory)");
    // Without a known meaning only the number remains, with no empty parentheses.
    EXPECT_EQ(statusText(static_cast<HRESULT>(0x80041234)), "0x80041234");
}

} // namespace
} // namespace kxsys
