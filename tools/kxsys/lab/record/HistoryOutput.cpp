/*
 * Turns history answers into text on a stream, either as aligned tables or as CSV. The table
 * printers collect whole rows of cells under a title row and hand them to printAlignedRows at the
 * end, while the CSV printers write their header at once and then a line per record. Device rows
 * in CSV go through intervalCsv, so a CSV header is any leading columns of its own followed by
 * kIntervalCsvHeader, and the two must change together. Nothing is kept between calls.
 */
#include "lab/record/HistoryOutput.h"

#include "lab/record/HistoryTime.h"
#include "text/CsvText.h"
#include "text/TerminalText.h"
#include "report/TextColumns.h"

#include <array>

namespace kxsys::lab::record {
namespace {

// A missing time means the interval is still open, which reads as "present".
std::string knownOf(const std::optional<TimeKnown> &time) { return time ? knownText(time->known) : "present"; }

using IntervalCells = std::array<std::string, 8>;

// The cells must stay in the order of kIntervalHeader, as only position ties them together. For an
// open interval the TO cell already says "present", so the KNOWN cell beside it is left blank.
IntervalCells intervalCells(const IntervalRow &interval) {
    return {terminalText(interval.station), terminalText(interval.item),        timeText(interval.from),
            knownOf(interval.from),         timeText(interval.to),              interval.to ? knownOf(interval.to) : std::string(),
            terminalText(interval.detail.product), terminalText(interval.detail.location)};
}

const IntervalCells kIntervalHeader{"STATION", "ITEM", "FROM", "KNOWN", "TO", "KNOWN", "PRODUCT", "LOCATION"};

// A string is shown without its JSON quotes, so the string "5" and the number 5 look the same.
// Other values are dumped on one line; the replace handler swaps invalid UTF-8 for a replacement
// character where the default would throw.
std::string jsonText(const Json &value) {
    if (value.is_null())
        return "-";
    if (value.is_string())
        return terminalText(value.get<std::string>());
    return terminalText(value.dump(-1, ' ', false, Json::error_handler_t::replace));
}

void csvLine(std::ostream &out, std::initializer_list<std::string> fields) {
    bool first = true;
    for (const std::string &field : fields) {
        if (!first)
            out << ',';
        out << csvText(field);
        first = false;
    }
    out << '\n';
}

// Eighteen names, in the order in which intervalCsv writes its eighteen values.
const char kIntervalCsvHeader[] =
    "root,station,item,from,from_known,from_after,to,to_known,to_after,bus,vendor,product,serial,location,"
    "vendor_id,vendor_name,product_id,product_name";

// The fields in before fill the columns a caller puts ahead of root. Each brings its own comma, so
// an empty one still holds its column and an empty list adds nothing.
void intervalCsv(std::ostream &out, const IntervalRow &i, std::initializer_list<std::string> before = {}) {
    const auto iso = [](const std::optional<int64_t> &t) { return t ? isoTime(*t) : std::string(); };
    const DeviceDetail &d = i.detail;
    std::string line;
    for (const std::string &field : before)
        line += csvText(field) + ',';
    out << line;
    // For a window, from or to holds its end and the matching _after column its start. An open
    // interval has an empty to, "present" in to_known and an empty to_after.
    csvLine(out, {i.root, i.station, i.item, isoTime(i.from.time), knownText(i.from.known), iso(i.from.after),
                  i.to ? isoTime(i.to->time) : "", knownOf(i.to), i.to ? iso(i.to->after) : "", d.bus, d.vendor,
                  d.product, d.serial, d.location, d.vendorId, d.vendorName, d.productId, d.productName});
}

} // namespace

// The outer function must be named in full: inside this namespace the one-argument terminalText
// hides it.
std::string terminalText(const std::string &text) { return kxsys::terminalText(text, kHistoryTextWidth); }

std::string csvText(const std::string &text) { return csvCell(text); }

std::string timeText(const std::optional<TimeKnown> &time) {
    if (!time)
        return "present";
    // A window shows both bounds; with no known start only the end remains, as in
    // "..2026-12-22T11:00:00Z".
    if (time->known == Known::Window)
        return (time->after ? isoTime(*time->after) : std::string()) + ".." + isoTime(time->time);
    return isoTime(time->time);
}

void printIntervals(std::ostream &out, const std::vector<IntervalRow> &intervals) {
    std::vector<IntervalCells> rows{kIntervalHeader};
    for (const IntervalRow &interval : intervals)
        rows.push_back(intervalCells(interval));
    printAlignedRows(out, rows);
}

void printDeviceHistory(std::ostream &out, const DeviceHistory &history) {
    printIntervals(out, history.intervals);
    if (history.differences.empty())
        return;
    out << "\nBetween sightings:\n";
    std::vector<std::array<std::string, 4>> rows{{"  SIGHTINGS", "PROPERTY", "BEFORE", "AFTER"}};
    // Stored indexes count from 0 and printed ones from 1, which matches the rows of the table
    // above counted from its top: older 1 and newer 0 print as "2 -> 1".
    for (const Difference &difference : history.differences)
        rows.push_back({"  " + std::to_string(difference.older + 1) + " -> " + std::to_string(difference.newer + 1),
                        terminalText(difference.property), jsonText(difference.before), jsonText(difference.after)});
    printAlignedRows(out, rows);
}

void printStationAt(std::ostream &out, const StationAt &answer) {
    // The lack of a state does not end the answer: the devices are still printed below.
    if (answer.states.empty())
        out << terminalText(answer.station) << " at " << isoTime(answer.at) << ": no state recorded\n";
    for (const StationStateRow &state : answer.states)
        out << terminalText(answer.station) << " (" << terminalText(state.root) << ") at " << isoTime(answer.at) << ": "
            << stationStateText(state.state) << " since " << timeText(state.at) << " (" << knownText(state.at.known)
            << ")\n";
    printIntervals(out, answer.devices);
}

void printEvents(std::ostream &out, const std::vector<HistoryEvent> &events) {
    std::vector<std::array<std::string, 7>> rows{{"TIME", "KNOWN", "EVENT", "STATION", "ITEM", "PRODUCT", "SERIAL"}};
    for (const HistoryEvent &event : events) {
        // A station event carries its data in event.station, not event.interval, so the device
        // columns are filled with blanks to keep the row at seven cells.
        if (event.kind == HistoryEvent::Kind::Station) {
            rows.push_back({timeText(event.at), knownText(event.at.known), stationStateText(event.station.state),
                            terminalText(event.station.station), "", "", ""});
            continue;
        }
        const IntervalRow &i = event.interval;
        rows.push_back({timeText(event.at), knownText(event.at.known),
                        event.kind == HistoryEvent::Kind::Arrival ? "arrival" : "removal", terminalText(i.station),
                        terminalText(i.item), terminalText(i.detail.product), terminalText(i.detail.serial)});
    }
    printAlignedRows(out, rows);
}

void printIntervalsCsv(std::ostream &out, const std::vector<IntervalRow> &intervals) {
    out << kIntervalCsvHeader << '\n';
    for (const IntervalRow &interval : intervals)
        intervalCsv(out, interval);
}

void printStationAtCsv(std::ostream &out, const StationAt &answer) {
    out << "state,state_since," << kIntervalCsvHeader << '\n';
    // There is a row per device, so a station with recorded states but no devices gives the header
    // alone.
    for (const IntervalRow &interval : answer.devices) {
        std::string state, since;
        // States are kept per root, so a device takes the state recorded under its own root;
        // without one, both cells stay empty.
        for (const StationStateRow &row : answer.states)
            if (row.root == interval.root) {
                state = stationStateText(row.state);
                since = timeText(row.at);
            }
        intervalCsv(out, interval, {state, since});
    }
}

void printEventsCsv(std::ostream &out, const std::vector<HistoryEvent> &events) {
    out << "time,known,after,event," << kIntervalCsvHeader << '\n';
    for (const HistoryEvent &event : events) {
        const std::string after = event.at.after ? isoTime(*event.at.after) : "";
        if (event.kind == HistoryEvent::Kind::Station) {
            // A station event has no device, so its line ends after the station column, six fields
            // in.
            csvLine(out, {isoTime(event.at.time), knownText(event.at.known), after,
                          stationStateText(event.station.state), event.station.root, event.station.station});
            continue;
        }
        intervalCsv(out, event.interval,
                    {isoTime(event.at.time), knownText(event.at.known), after,
                     event.kind == HistoryEvent::Kind::Arrival ? "arrival" : "removal"});
    }
}

} // namespace kxsys::lab::record
