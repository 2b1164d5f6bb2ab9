#include "lab/record/HistoryOutput.h"

#include "lab/record/HistoryTime.h"
#include "lab/view/TerminalText.h"
#include "report/TextColumns.h"

#include <array>

namespace kxsys::lab::record {
namespace {

// The length of the UTF-8 sequence at text[i], or 0 when it is not a valid one.
size_t sequenceLength(const std::string &text, size_t i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const size_t length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (length == 0 || i + length > text.size() || (length == 2 && c < 0xC2))
        return 0;
    for (size_t k = 1; k < length; ++k)
        if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
            return 0;
    return length;
}

std::string knownOf(const std::optional<TimeKnown> &time) { return time ? knownText(time->known) : "present"; }

using IntervalCells = std::array<std::string, 8>;

IntervalCells intervalCells(const IntervalRow &interval) {
    return {terminalText(interval.station), terminalText(interval.item),        timeText(interval.from),
            knownOf(interval.from),         timeText(interval.to),              interval.to ? knownOf(interval.to) : std::string(),
            terminalText(interval.detail.product), terminalText(interval.detail.location)};
}

const IntervalCells kIntervalHeader{"STATION", "ITEM", "FROM", "KNOWN", "TO", "KNOWN", "PRODUCT", "LOCATION"};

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

const char kIntervalCsvHeader[] =
    "root,station,item,from,from_known,from_after,to,to_known,to_after,bus,vendor,product,serial,location,"
    "vendor_id,vendor_name,product_id,product_name";

void intervalCsv(std::ostream &out, const IntervalRow &i, std::initializer_list<std::string> before = {}) {
    const auto iso = [](const std::optional<int64_t> &t) { return t ? isoTime(*t) : std::string(); };
    const DeviceDetail &d = i.detail;
    std::string line;
    for (const std::string &field : before)
        line += csvText(field) + ',';
    out << line;
    csvLine(out, {i.root, i.station, i.item, isoTime(i.from.time), knownText(i.from.known), iso(i.from.after),
                  i.to ? isoTime(i.to->time) : "", knownOf(i.to), i.to ? iso(i.to->after) : "", d.bus, d.vendor,
                  d.product, d.serial, d.location, d.vendorId, d.vendorName, d.productId, d.productName});
}

} // namespace

std::string terminalText(const std::string &text) {
    // The database may hold what no JSON parser checked: invalid UTF-8 first becomes U+FFFD.
    std::string valid;
    valid.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const size_t length = sequenceLength(text, i);
        if (length == 0) {
            valid += "\uFFFD";
            ++i;
        } else {
            valid.append(text, i, length);
            i += length;
        }
    }
    return lab::terminalText(valid);
}

std::string csvText(const std::string &text) {
    if (!text.empty() && (text[0] == '=' || text[0] == '+' || text[0] == '-' || text[0] == '@'))
        return csvField("'" + text);
    return csvField(text);
}

std::string timeText(const std::optional<TimeKnown> &time) {
    if (!time)
        return "present";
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
    for (const Difference &difference : history.differences)
        rows.push_back({"  " + std::to_string(difference.older + 1) + " -> " + std::to_string(difference.newer + 1),
                        terminalText(difference.property), jsonText(difference.before), jsonText(difference.after)});
    printAlignedRows(out, rows);
}

void printStationAt(std::ostream &out, const StationAt &answer) {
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
    for (const IntervalRow &interval : answer.devices) {
        std::string state, since;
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
