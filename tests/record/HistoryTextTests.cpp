// The history's texts: the times people type, and station texts made safe for a terminal and a
// spreadsheet.
#include "lab/record/HistoryOutput.h"
#include "lab/record/HistoryTime.h"

#include <gtest/gtest.h>

namespace kxsys::lab::record {
namespace {

TEST(HistoryTimeTest, ReadsIsoTimesDatesAndTimesRelativeToNow) {
    const int64_t now = 1797933886; // 2026-12-22T10:04:46Z
    const struct {
        const char *text;
        std::optional<int64_t> seconds;
    } cases[] = {
        {"2026-12-22T19:04:46Z", 1797966286},
        {"2026-12-22T19:04:46.250Z", 1797966286},
        {"2026-12-22T20:04:46+01:00", 1797966286},
        {"2026-12-22T14:34:46-0430", 1797966286},
        {"2026-12-22", 1797897600},
        {"2024-02-29", 1709164800},
        {"1969-12-31T23:59:59Z", -1},
        {"-7d", now - 7 * 86400},
        {"-12h", now - 12 * 3600},
        {"-30m", now - 1800},
        {"now", now},
        {"2026-12-22T19:04:46", std::nullopt}, // no zone: ambiguous
        {"2025-02-29", std::nullopt},
        {"2026-13-01", std::nullopt},
        {"2026-12-22T24:00:00Z", std::nullopt},
        {"2026-12-22Tjunk", std::nullopt},
        {"-7w", std::nullopt},
        {"-d", std::nullopt},
        {"-99999999999d", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(parseQueryTime(c.text, now), c.seconds) << c.text;
    EXPECT_EQ(isoTime(1797966286), "2026-12-22T19:04:46Z");
    EXPECT_EQ(isoTime(-1), "1969-12-31T23:59:59Z");
    for (int64_t t : {int64_t{0}, int64_t{951782400}, int64_t{4102444799}})
        EXPECT_EQ(parseIsoTime(isoTime(t)), t);
}

TEST(HistoryTextTest, AStationsTextCannotSteerTheTerminalOrOverrunIt) {
    EXPECT_EQ(terminalText("bench-07"), "bench-07");
    EXPECT_EQ(terminalText("Kestrel \xc3\xa9"), "Kestrel \xc3\xa9");
    EXPECT_EQ(terminalText("\x1b[2Jgone\r\nline\x7f"), "\\x1b[2Jgone\\x0d\\x0aline\\x7f");
    EXPECT_EQ(terminalText("\xc2\x9b" "31m"), "\\u009b31m");  // C1 CSI
    EXPECT_EQ(terminalText("bad \xff\xc3"), "bad \\xff\\xc3");
    const std::string shown = terminalText(std::string(10000, 'x'));
    EXPECT_LT(shown.size(), 1000u);
    EXPECT_EQ(shown.rfind(std::string(100, 'x'), 0), 0u);
}

TEST(HistoryTextTest, ASpreadsheetNeverRunsAStationsTextAsAFormula) {
    EXPECT_EQ(csvText("=HYPERLINK(\"http://x\")"), "\"'=HYPERLINK(\"\"http://x\"\")\"");
    EXPECT_EQ(csvText("+1"), "'+1");
    EXPECT_EQ(csvText("@SUM(A1)"), "'@SUM(A1)");
    EXPECT_EQ(csvText("a,b"), "\"a,b\"");
    EXPECT_EQ(csvText("3/0/0"), "3/0/0");
}

TEST(HistoryTextTest, AWindowShowsBothEndsAndAnOpenIntervalIsPresent) {
    EXPECT_EQ(timeText(TimeKnown{1797966286, Known::Window, 1797962686}), "2026-12-22T18:04:46Z..2026-12-22T19:04:46Z");
    EXPECT_EQ(timeText(TimeKnown{1797966286, Known::Window, std::nullopt}), "..2026-12-22T19:04:46Z");
    EXPECT_EQ(timeText(TimeKnown{1797966286, Known::Told, std::nullopt}), "2026-12-22T19:04:46Z");
    EXPECT_EQ(timeText(std::nullopt), "present");
}

} // namespace
} // namespace kxsys::lab::record
