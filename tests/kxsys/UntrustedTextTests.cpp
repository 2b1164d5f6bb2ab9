// Text a station wrote, shown in each output form: one table of hostile texts, each with what
// the terminal, CSV and JSON forms must make of it.
#include "report/JsonOutput.h"
#include "report/TextColumns.h"
#include "text/CsvText.h"
#include "text/JsonText.h"
#include "text/TerminalText.h"

#include <gtest/gtest.h>

#include <sstream>

namespace kxsys {
namespace {

// These tests pass hostile texts through the terminal, CSV and JSON forms and compare each result
// with the exact text expected. A case holds the raw bytes once and one expected result per form,
// so the differences between the forms can be read side by side. The other two tests cover width:
// first a single text cut to a limit, then a whole table whose cells contain a line break or a
// megabyte of characters.
struct HostileCase {
    const char *name;
    std::string text;
    std::string terminal;
    std::string csv;
    std::string json;
};

// The forms treat the same byte differently. A line feed is escaped for the terminal, kept inside
// quotes in CSV and written as \n in JSON. Bytes that are not UTF-8 show as \xff in the first two
// but become U+FFFD in JSON. CSV also puts an apostrophe before a text that starts as a formula,
// even when a tab or carriage return comes first. The NUL case needs its explicit length, or the
// string would end at the NUL.
const HostileCase kCases[] = {
    {"plain", "PCI-7155 Multifunction I/O", "PCI-7155 Multifunction I/O", "PCI-7155 Multifunction I/O",
     "\"PCI-7155 Multifunction I/O\""},
    {"accents stay", "Ger\xC3\xA4t \xE6\xB8\xAC", "Ger\xC3\xA4t \xE6\xB8\xAC", "Ger\xC3\xA4t \xE6\xB8\xAC",
     "\"Ger\xC3\xA4t \xE6\xB8\xAC\""},
    {"forged row", "x\nalpha    online   0000beef", "x\\x0aalpha    online   0000beef",
     "\"x\nalpha    online   0000beef\"", "\"x\\nalpha    online   0000beef\""},
    {"clear screen", "\x1b[2Jalpha", "\\x1b[2Jalpha", "\\x1b[2Jalpha", "\"\\u001b[2Jalpha\""},
    {"clipboard (OSC 52)", "\x1b]52;c;ZXZpbA==\x07", "\\x1b]52;c;ZXZpbA==\\x07", "\\x1b]52;c;ZXZpbA==\\x07",
     "\"\\u001b]52;c;ZXZpbA==\\u0007\""},
    {"NUL and DEL", std::string("a\0b\x7f", 4), "a\\x00b\\x7f", "a\\x00b\\x7f", "\"a\\u0000b\\u007f\""},
    {"carriage return", "ok\roverwritten", "ok\\x0doverwritten", "ok\\x0doverwritten", "\"ok\\roverwritten\""},
    {"C1 CSI (U+009B)", "\xC2\x9B" "2J", "\\u009b2J", "\\u009b2J", "\"\\u009b2J\""},
    {"right-to-left override", "abc\xE2\x80\xAE" "fdp.exe", "abc\\u202efdp.exe", "abc\\u202efdp.exe",
     "\"abc\\u202efdp.exe\""},
    {"isolate and line separator", "\xE2\x81\xA6x\xE2\x80\xA8y", "\\u2066x\\u2028y", "\\u2066x\\u2028y",
     "\"\\u2066x\\u2028y\""},
    {"invalid UTF-8", "a\xFF\xC3", "a\\xff\\xc3", "a\\xff\\xc3", "\"a\xEF\xBF\xBD\xEF\xBF\xBD\""},
    {"formula =", "=cmd|' /C calc'!A0", "=cmd|' /C calc'!A0", "'=cmd|' /C calc'!A0", "\"=cmd|' /C calc'!A0\""},
    {"formula +", "+1+1", "+1+1", "'+1+1", "\"+1+1\""},
    {"formula -", "-2+3", "-2+3", "'-2+3", "\"-2+3\""},
    {"formula @", "@SUM(A1)", "@SUM(A1)", "'@SUM(A1)", "\"@SUM(A1)\""},
    {"formula after a tab", "\t=1", "\\x09=1", "'\t=1", "\"\\t=1\""},
    {"formula after CR", "\r=1", "\\x0d=1", "'\\x0d=1", "\"\\r=1\""},
    {"comma and quote", "a,\"b\"", "a,\"b\"", "\"a,\"\"b\"\"\"", "\"a,\\\"b\\\"\""},
};

TEST(UntrustedText, EveryFormShowsHostileTextAsData) {
    for (const HostileCase &c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(terminalText(c.text), c.terminal);
        EXPECT_EQ(csvCell(c.text), c.csv);
        // appendJsonString adds to what is there, so each case starts with an empty string.
        std::string json;
        appendJsonString(json, c.text);
        EXPECT_EQ(json, c.json);
        // The library's writer with the same escapes, for every command's --json.
        EXPECT_EQ(jsonText(Json(Json::parse(json).get<std::string>())), c.json);
    }
}

TEST(UntrustedText, ATerminalTextIsCutToItsWidthWithAnEllipsis) {
    // The ellipsis counts as one column: seven letters at width 6 leave five and the ellipsis. For
    // "ab\ncd" at width 4, three columns remain before the ellipsis; "ab" takes two and the
    // four-column escape does not fit, so it is dropped whole and the result is only three wide.
    const struct {
        std::string text;
        size_t width;
        std::string shown;
    } cases[] = {
        {"abcdef", 6, "abcdef"},
        {"abcdefg", 6, "abcde\xE2\x80\xA6"},
        {"\xC3\xA4\xC3\xA4\xC3\xA4", 3, "\xC3\xA4\xC3\xA4\xC3\xA4"}, // characters, not bytes
        {"ab\ncd", 4, "ab\xE2\x80\xA6"},                          // an escape is never cut in two
        {std::string(1 << 20, 'x'), 48, std::string(47, 'x') + "\xE2\x80\xA6"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(terminalText(c.text, c.width), c.shown);
        EXPECT_LE(terminalWidth(terminalText(c.text, c.width)), c.width);
    }
}

TEST(UntrustedText, ATableRowNeverBreaksNorWidensPastItsCap) {
    std::vector<std::array<std::string, 3>> rows{{"station", "state", "product"},
                                                 {"bravo", "online", "x\nalpha  online  FORGED"},
                                                 {"charlie", "online", std::string(1 << 20, 'p')}};
    std::ostringstream out;
    printAlignedRows(out, rows);
    std::istringstream lines(out.str());
    std::string line;
    size_t count = 0;
    while (std::getline(lines, line)) {
        ++count;
        EXPECT_EQ(line.find('\x1b'), std::string::npos);
        // The widest station cell has 7 characters and the widest state cell 6, with two spaces
        // after each; the product column may add at most its cap.
        EXPECT_LE(terminalWidth(line), 7 + 2 + 6 + 2 + kTableCellWidth);
    }
    // A line feed let through from the second product would make a fourth line.
    EXPECT_EQ(count, 3u);
    // The text has to be shown in escaped form, not merely removed.
    EXPECT_NE(out.str().find("x\\x0aalpha  online  FORGED"), std::string::npos);
}

} // namespace
} // namespace kxsys
