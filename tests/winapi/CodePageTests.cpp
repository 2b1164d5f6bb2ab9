/*
 * Checks the Win32 code-page conversions in both directions: bytes to 16-bit units with
 * MultiByteToWideChar, and units to bytes with WideCharToMultiByte. Tables of inputs and expected
 * results run through toWide and toAnsi, which first ask for the size and then convert, so the two
 * answers are compared as well. The tests after them call the functions directly for what the
 * helpers leave out: strict decoding, default characters, terminated sources, small buffers and
 * bad arguments. Where an error code is checked, the last error is set to 0 first, so that an old
 * value cannot pass for the expected one.
 */
#include "support/WideText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Bytes are kept in a std::string with its own length, so a row may contain a NUL, as the one with
// a lead byte before NUL does.
struct Decoding {
    UINT codePage;
    std::string bytes;
    WideText units;
};

struct Encoding {
    UINT codePage;
    WideText units;
    std::string bytes;
    // Whether the conversion had to put in the default character. A best-fit replacement does not
    // count as that.
    BOOL usedDefault;
};

// The source must not be empty, because the system refuses a length of 0.
WideText toWide(UINT codePage, const std::string &bytes) {
    const int units = MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    WideText out(static_cast<size_t>(units), 0);
    // The second call must write as many units as the first one announced; a mismatch fails the
    // test even if the text looks right.
    EXPECT_EQ(units, MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()), &out[0], units));
    return out;
}

// Converts in two calls like toWide. Only the second asks for the flag, since the first merely
// measures.
std::string toAnsi(UINT codePage, const WideText &units, BOOL &usedDefault) {
    const int bytes =
        WideCharToMultiByte(codePage, 0, units.data(), static_cast<int>(units.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(bytes), '\0');
    // Neither TRUE nor FALSE, so the caller's comparison fails if the conversion does not write
    // the flag.
    usedDefault = 7;
    EXPECT_EQ(bytes, WideCharToMultiByte(codePage, 0, units.data(), static_cast<int>(units.size()), &out[0], bytes,
                                         nullptr, &usedDefault));
    return out;
}

// The rows that use CP_ACP rest on this: their expected values are those of 1252.
TEST(CodePages, DefaultAnsiCodePageIsWindows1252) { EXPECT_EQ(1252u, GetACP()); }

TEST(CodePages, DecodesBytesAsTheSystemDoes) {
    // In 932 a lead byte and its trail byte make one unit, while some bytes stand alone: 82 A0
    // gives 0x3042, but A1 gives 0xFF61. In 20127 the byte E9 keeps its low seven bits, 0x69.
    const std::vector<Decoding> cases = {
        {1252, "A\x80\xE9", wide({'A', 0x20AC, 0xE9})},
        {CP_ACP, "\x80\x9F", wide({0x20AC, 0x178})},
        // The five bytes Windows-1252 leaves undefined decode to the C1 control of that value.
        {1252, "\x81\x8D\x8F\x90\x9D", wide({0x81, 0x8D, 0x8F, 0x90, 0x9D})},
        // US-ASCII drops the high bit.
        {20127, "\x80\xE9\xFF", wide({0x00, 0x69, 0x7F})},
        {932, "a\x82\xA0\x81\x40\xA1", wide({'a', 0x3042, 0x3000, 0xFF61})},
        {932, "\x80\xA0\xFD", wide({0x80, 0xF8F0, 0xF8F1})},
        // An unmapped pair is one katakana middle dot; a lead byte before NUL or at the end is one too.
        {932, "\xEA\xA5z", wide({0x30FB, 'z'})},
        {932, std::string("\x81\0", 2), wide({0x30FB, 0})},
        {932, "z\x82", wide({'z', 0x30FB})},
    };
    for (const Decoding &c : cases)
        EXPECT_EQ(c.units, toWide(c.codePage, c.bytes)) << "code page " << c.codePage << ", bytes " << c.bytes;
}

TEST(CodePages, EncodesUnitsWithBestFitAndDefaultCharacter) {
    // Three outcomes are told apart. An exact match and a best fit both leave the flag FALSE, as
    // when 0xE9 becomes "e" in 20127; only a unit with neither gives "?" and TRUE.
    const std::vector<Encoding> cases = {
        {1252, wide({'A', 0x20AC, 0xE9}), "A\x80\xE9", FALSE},
        {CP_ACP, wide({0x81}), "\x81", FALSE},
        {1252, wide({0x100}), "A", FALSE},  // best fit: A with macron
        {1252, wide({0x80}), "?", TRUE},    // the C1 control whose byte holds the euro sign
        {1252, wide({'x', 0x4E00}), "x?", TRUE},
        {20127, wide({0xE9, 0xFF}), "ey", FALSE},
        {20127, wide({0x20AC}), "?", TRUE},
        {932, wide({0x3042, 'a', 0xFF61}), "\x82\xA0" "a\xA1", FALSE},
        {932, wide({0x30FB, 0x4E00}), "\x81\x45\x88\xEA", FALSE},
        {932, wide({0xA5}), "\\", FALSE},
        {932, wide({0x20AC}), "?", TRUE},
        // Each unit of a surrogate pair is one unconvertible character.
        {1252, wide({0xD83D, 0xDE00}), "??", TRUE},
    };
    for (const Encoding &c : cases) {
        BOOL usedDefault = FALSE;
        EXPECT_EQ(c.bytes, toAnsi(c.codePage, c.units, usedDefault)) << "code page " << c.codePage;
        EXPECT_EQ(c.usedDefault, usedDefault) << "code page " << c.codePage << ", " << c.bytes;
    }
}

TEST(CodePages, StrictDecodingRefusesWhatTheSystemCallsInvalid) {
    // The bool says whether strict decoding accepts the bytes. EA A5, a lone lead byte and A0
    // decode leniently in the earlier test but are refused here, whereas 80 in 932 and 81 in 1252
    // pass.
    const std::vector<std::pair<Decoding, bool>> cases = {
        {{932, "a\x82\xA0", wide({'a', 0x3042})}, true},
        {{932, "\x81\x45", wide({0x30FB})}, true}, // the middle dot itself is a real character
        {{932, "\x80", wide({0x80})}, true},
        {{932, "\xEA\xA5", {}}, false},
        {{932, "a\x81", {}}, false},
        {{932, "\xA0", {}}, false},
        {{1252, "\x81", wide({0x81})}, true},
        {{20127, "\xE9", wide({0x69})}, true},
    };
    for (const auto &c : cases) {
        const Decoding &d = c.first;
        WCHAR units[8];
        SetLastError(0);
        const int got = MultiByteToWideChar(d.codePage, MB_ERR_INVALID_CHARS, d.bytes.data(), static_cast<int>(d.bytes.size()), units, 8);
        if (c.second) {
            // The text is built from the returned count, so an unexpected failure, which returns
            // 0, shows up as an empty string.
            EXPECT_EQ(d.units, WideText(units, static_cast<size_t>(got))) << d.codePage << " " << d.bytes;
        } else {
            EXPECT_EQ(0, got) << d.codePage << " " << d.bytes;
            EXPECT_EQ(ERROR_NO_UNICODE_TRANSLATION, GetLastError()) << d.codePage << " " << d.bytes;
        }
    }
}

TEST(CodePages, CallerDefaultCharacterAndNoBestFit) {
    const WideText text = wide({0x20AC, 0x100, 0x4E00});
    char out[8] = {};
    BOOL used = FALSE;
    // The euro sign and 0x4E00 become the caller's "*", but 0x100 still gets its best fit "A": the
    // default character is used only when no best fit exists.
    EXPECT_EQ(3, WideCharToMultiByte(20127, 0, text.data(), 3, out, sizeof out, "*", &used));
    EXPECT_EQ(std::string("*A*"), std::string(out, 3));
    EXPECT_TRUE(used);
    // With best fit switched off, 0x100 turns into "?". The euro sign has a byte of its own in
    // 1252, 80, and is not affected.
    EXPECT_EQ(3, WideCharToMultiByte(1252, WC_NO_BEST_FIT_CHARS, text.data(), 3, out, sizeof out, nullptr, &used));
    EXPECT_EQ(std::string("\x80??"), std::string(out, 3));
    // A double-byte default character stands in whole.
    EXPECT_EQ(6, WideCharToMultiByte(932, 0, text.data(), 3, out, sizeof out, "\x81\x45", &used));
    // The first two units have no place in 932 and take two bytes each from the default character;
    // 0x4E00 has its own pair, 88 EA. That makes 3 x 2 = 6 bytes.
    EXPECT_EQ(std::string("\x81\x45\x81\x45\x88\xEA"), std::string(out, 6));
}

// A source length of -1 means up to and including the NUL, so the result is already terminated and
// its count is one more than the text: "ab\xE9" gives 4.
TEST(CodePages, NulTerminatedSourceCountsTheNul) {
    WCHAR units[8];
    EXPECT_EQ(4, MultiByteToWideChar(CP_ACP, 0, "ab\xE9", -1, nullptr, 0));
    ASSERT_EQ(4, MultiByteToWideChar(CP_ACP, 0, "ab\xE9", -1, units, 8));
    EXPECT_EQ(wide({'a', 'b', 0xE9, 0}), WideText(units, 4));

    const WideText text = wide({0x3042, 'b', 0});
    char bytes[8];
    // Two bytes for 0x3042, one for "b" and one for the NUL.
    EXPECT_EQ(4, WideCharToMultiByte(932, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr));
    ASSERT_EQ(4, WideCharToMultiByte(932, 0, text.c_str(), -1, bytes, 8, nullptr, nullptr));
    // The count of 4 takes in the literal's own terminator. The literal is split because "b" would
    // otherwise be read as part of the hex escape.
    EXPECT_EQ(std::string("\x82\xA0" "b", 4), std::string(bytes, 4));
}

TEST(CodePages, TooSmallDestinationFails) {
    WCHAR units[2];
    SetLastError(0);
    EXPECT_EQ(0, MultiByteToWideChar(1252, 0, "abc", 3, units, 2));
    EXPECT_EQ(ERROR_INSUFFICIENT_BUFFER, GetLastError());

    // A double-byte character does not fit in the last free byte.
    const WideText text = wide({'a', 0x3042});
    // "a" takes one byte and 0x3042 needs two, so 3 bytes would have to go into 2. The call fails
    // as a whole and does not return the part that fits.
    char bytes[2];
    SetLastError(0);
    EXPECT_EQ(0, WideCharToMultiByte(932, 0, text.data(), 2, bytes, 2, nullptr, nullptr));
    EXPECT_EQ(ERROR_INSUFFICIENT_BUFFER, GetLastError());
}

// One row drives both directions. The two null flags replace a valid pointer with null, so a row
// can spoil that argument alone.
struct BadCall {
    const char *what;
    UINT codePage;
    DWORD flags;
    bool nullSource;
    int sourceLength;
    bool nullDestination;
    int destinationLength;
    DWORD error;
};

TEST(CodePages, BadArgumentsFailWithTheSystemsError) {
    // Each row spoils one thing and keeps the rest valid, so the error can be traced to it. An
    // unknown flag has its own error code; the others share ERROR_INVALID_PARAMETER.
    const std::vector<BadCall> cases = {
        {"unknown code page", 12345, 0, false, 3, false, 8, ERROR_INVALID_PARAMETER},
        {"null source", 1252, 0, true, 3, false, 8, ERROR_INVALID_PARAMETER},
        {"empty source", 1252, 0, false, 0, false, 8, ERROR_INVALID_PARAMETER},
        {"negative destination size", 1252, 0, false, 3, false, -1, ERROR_INVALID_PARAMETER},
        {"null destination with a size", 1252, 0, false, 3, true, 8, ERROR_INVALID_PARAMETER},
        {"unknown flag", 1252, 0x100, false, 3, false, 8, ERROR_INVALID_FLAGS},
    };
    const WideText wideSource = wide("abc");
    for (const BadCall &c : cases) {
        WCHAR units[8];
        char bytes[8];
        SetLastError(0);
        EXPECT_EQ(0, MultiByteToWideChar(c.codePage, c.flags, c.nullSource ? nullptr : "abc", c.sourceLength,
                                         c.nullDestination ? nullptr : units, c.destinationLength))
            << c.what;
        EXPECT_EQ(c.error, GetLastError()) << c.what;
        // Needed again because the first call has just set the same error that this one is
        // expected to set.
        SetLastError(0);
        EXPECT_EQ(0, WideCharToMultiByte(c.codePage, c.flags, c.nullSource ? nullptr : wideSource.c_str(), c.sourceLength,
                                         c.nullDestination ? nullptr : bytes, c.destinationLength, nullptr, nullptr))
            << c.what;
        EXPECT_EQ(c.error, GetLastError()) << c.what;
    }
}

} // namespace
