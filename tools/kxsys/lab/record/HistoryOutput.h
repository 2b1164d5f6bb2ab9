// The history's answers for people (aligned tables) and spreadsheets (CSV). Every text came from
// a station: on a terminal its control characters are shown escaped and it is cut to a bound; in
// CSV a field that a spreadsheet would run as a formula is kept a text.
#pragma once

#include "lab/record/HistoryQuery.h"

#include <ostream>

namespace kxsys::lab::record {

inline constexpr size_t kHistoryTextWidth = 200; // characters of a station's text on a terminal

// kxsys's terminal escaping (text/TerminalText), cut at kHistoryTextWidth.
std::string terminalText(const std::string &text);
// kxsys's CSV cell (text/CsvText): quoted, and never a formula to a spreadsheet.
std::string csvText(const std::string &text);

// "2026-12-22T19:04:46Z", "2026-12-22T10:00:00Z..2026-12-22T11:00:00Z" for a window, "present".
std::string timeText(const std::optional<TimeKnown> &time);

void printDeviceHistory(std::ostream &out, const DeviceHistory &history);
void printStationAt(std::ostream &out, const StationAt &answer);
void printEvents(std::ostream &out, const std::vector<HistoryEvent> &events);
void printIntervals(std::ostream &out, const std::vector<IntervalRow> &intervals);

void printIntervalsCsv(std::ostream &out, const std::vector<IntervalRow> &intervals);
void printStationAtCsv(std::ostream &out, const StationAt &answer);
void printEventsCsv(std::ostream &out, const std::vector<HistoryEvent> &events);

} // namespace kxsys::lab::record
