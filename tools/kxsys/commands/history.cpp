// kxsys history: the lab's past as a recorder (kxsys lab --record) keeps it in its database.
#include "KxsysError.h"
#include "commands/Command.h"

#ifndef KXSYS_NO_RECORD
#include "filter/WhereOption.h"
#include "lab/record/HistoryOutput.h"
#include "lab/record/HistoryTime.h"

#include <map>
#endif

namespace kxsys {
namespace {

// The options stand outside the build switch because the command's declaration lists them in both
// builds.
const CommandOption kDbOption{"--db", true, R"(
  --db DB          the history: a file (or sqlite:PATH) or a postgresql:// URI
)"};
const CommandOption kDbPasswordFileOption{"--db-password-file", true, R"(
  --db-password-file FILE
                   PostgreSQL: the password is FILE's first line
)"};
const CommandOption kSerialOption{"--serial", true, R"(
  --serial S       every interval of the device with serial S, newest first
)"};
const CommandOption kItemOption{"--item", true, R"(
  --item I         with --station: every interval of item I there
)"};
const CommandOption kStationOption{"--station", true, R"(
  --station NAME   the devices on station NAME (at --at, default now)
)"};
const CommandOption kAtOption{"--at", true, R"(
  --at TIME        with --station: at that time
)"};
const CommandOption kSinceOption{"--since", true, R"(
  --since TIME     every arrival, removal and station change since TIME
)"};
const CommandOption kUntilOption{"--until", true, R"(
  --until TIME     with --since: up to TIME (default now)
)"};
const CommandOption kGoneOption{"--gone", false, R"(
  --gone           devices whose last interval ended (--since TIME: since
                   then) and that were not seen anywhere since
)"};
const CommandOption kHistoryWhereOption{"--where", true, R"(
  --where NAME=VALUE
                   only what meets every condition: station=NAME,
                   state=online|offline, or a device condition as for
                   inventory
)"};
const CommandOption kHistoryCsvOption{"--csv", false, R"(
  --csv            print CSV instead of a table
)"};

#ifdef KXSYS_NO_RECORD

// In a build without the recorder the command still exists, but it reads no option value and each
// run answers 2.
CommandRun prepare(const Invocation &) {
    return [](CommandContext &context) {
        context.err << "kxsys: history: not in this build\n";
        return 2;
    };
}

#else

using namespace lab::record;

// Device covers both --serial and --item with --station; Present is what remains when no query
// option is given.
enum class Query { Device, Station, Window, Gone, Present };

// Held by value so that the prepared closure can carry it. The times are filled in only where the
// query uses them: at for Station, since and until for Window, since alone for Gone.
struct HistoryRequest {
    HistoryDatabase database;
    Query query = Query::Present;
    std::optional<std::string> serial, item, station;
    int64_t at = 0, since = 0, until = 0;
    HistoryFilter filter;
    bool csv = false;
};

// The option must have been given, since its value is dereferenced unchecked. The caller passes
// now in, so that the times of one request are measured from the same moment.
int64_t timeOption(const Invocation &invocation, const CommandOption &option, int64_t now) {
    const std::string text = *invocation.value(option.name);
    const std::optional<int64_t> time = parseQueryTime(text, now);
    if (!time)
        throw UsageError(std::string(option.name) + ": '" + text +
                             "' is not a time (2026-12-22T19:04:46Z, 2026-12-22, -7d, -12h, -30m)",
                         "history");
    return *time;
}

// Sorts each --where text into one of three lists. The split is at the first '=', so station=a=b
// asks for the station "a=b". Anything other than station or state goes whole to the device
// condition parser.
HistoryFilter historyFilter(const Invocation &invocation) {
    HistoryFilter filter;
    for (const std::string &text : invocation.values(kHistoryWhereOption.name)) {
        const size_t equals = text.find('=');
        const std::string name = text.substr(0, equals), value = equals == std::string::npos ? "" : text.substr(equals + 1);
        if (name == "station")
            filter.stations.push_back(value);
        else if (name == "state") {
            // A bare "state" without '=' has an empty value and is refused here as well.
            if (value != "online" && value != "offline")
                throw UsageError("--where state: '" + value + "' is not online or offline", "history");
            filter.states.push_back(value);
        } else
            filter.device.push_back(parseWhereCondition(text));
    }
    return filter;
}

// Settles every usage question before the database is opened: the options are checked against each
// other first, then the query is chosen and its times are read.
HistoryRequest historyRequest(const Invocation &invocation) {
    HistoryRequest request;
    const std::optional<std::string> db = invocation.value(kDbOption.name);
    if (!db)
        throw UsageError("history needs --db DB", "history");
    try {
        request.database = parseHistoryDatabase(*db, invocation.value(kDbPasswordFileOption.name).value_or(""));
    } catch (const std::invalid_argument &error) {
        // Rethrown as a usage error, so that a malformed database name is reported like any other
        // wrong option value.
        throw UsageError(std::string("--db: ") + error.what(), "history");
    }
    request.csv = invocation.has(kHistoryCsvOption.name);
    if (request.csv && invocation.json)
        throw UsageError("choose one of --json and --csv", "history");
    // Read once: --at and --until default to this value, and relative times count from it.
    const int64_t now = nowSeconds();
    request.serial = invocation.value(kSerialOption.name);
    request.item = invocation.value(kItemOption.name);
    request.station = invocation.value(kStationOption.name);
    const bool since = invocation.has(kSinceOption.name), gone = invocation.has(kGoneOption.name);
    // Counts the queries asked for. --item takes --station as its companion and --gone takes
    // --since as its bound, so neither companion counts again. --item I --station N gives 1 + 0 =
    // 1 and passes; --station N --since T gives 1 + 1 = 2 and is refused.
    const int queries = (request.serial || request.item) + (request.station && !request.item) + (since && !gone) + gone;
    if (queries > 1)
        throw UsageError("choose one query: --serial, --item with --station, --station, --since or --gone", "history");
    if (request.item && !request.station)
        throw UsageError("--item needs --station", "history");
    // Reached when --item is given too: --serial, --item and --station together count as one query
    // above, while --serial with --station alone already counts as two.
    if (request.serial && request.station)
        throw UsageError("--serial and --station: choose one", "history");
    if (invocation.has(kAtOption.name) && !(request.station && !request.item))
        throw UsageError("--at goes with --station", "history");
    // Refused beside --gone even when --since is there, because that query takes no upper bound.
    if (invocation.has(kUntilOption.name) && !(since && !gone))
        throw UsageError("--until goes with --since", "history");
    // Tested before the station, because an --item query carries a station as well and would
    // otherwise be taken for a station query.
    if (request.serial || request.item)
        request.query = Query::Device;
    else if (request.station) {
        request.query = Query::Station;
        request.at = invocation.has(kAtOption.name) ? timeOption(invocation, kAtOption, now) : now;
    } else if (gone) {
        request.query = Query::Gone;
        // Without --since the bound is 0.
        request.since = since ? timeOption(invocation, kSinceOption, now) : 0;
    } else if (since) {
        request.query = Query::Window;
        request.since = timeOption(invocation, kSinceOption, now);
        request.until = invocation.has(kUntilOption.name) ? timeOption(invocation, kUntilOption, now) : now;
    }
    // Conditions are parsed last, so a conflict between the query options is reported before a
    // malformed condition.
    request.filter = historyFilter(invocation);
    return request;
}

// Drops the rows that keep rejects; the others stay in their order, which the printed output
// relies on.
template <class Row, class Keep> void keepOnly(std::vector<Row> &rows, Keep keep) {
    rows.erase(std::remove_if(rows.begin(), rows.end(), [&keep](const Row &row) { return !keep(row); }), rows.end());
}

// No state condition admits every state; several are alternatives, so state=online with
// state=offline admits both.
bool stateMeets(const HistoryFilter &filter, StationStateValue state) {
    return filter.states.empty() ||
           std::find(filter.states.begin(), filter.states.end(), stationStateText(state)) != filter.states.end();
}

int nothingMatches(CommandContext &context) {
    context.err << "kxsys: nothing in the history matches\n";
    return 1;
}

// Bytes that are not valid UTF-8 are written as the replacement character; by default dump would
// throw on them.
void writeJson(CommandContext &context, const Json &json) {
    context.out << json.dump(2, ' ', false, Json::error_handler_t::replace) << '\n';
}

// Each query fetches its rows, applies the filter, answers 1 if nothing is left, and otherwise
// writes JSON, CSV or a table and answers 0. Emptiness is tested before any output, so standard
// output stays empty when nothing matches.
int runHistory(const HistoryRequest &request, CommandContext &context) {
    std::unique_ptr<HistoryStore> store;
    // Any failure to open ends the run here; failures during the queries below go to the caller.
    try {
        store = openHistoryStore(request.database, StoreMode::Read);
    } catch (const std::exception &error) {
        context.err << "kxsys: " << error.what() << '\n';
        return 1;
    }
    const HistoryFilter &filter = request.filter;
    const bool json = context.invocation.json;
    switch (request.query) {
    case Query::Device: {
        DeviceHistory history = deviceHistory(*store, request.serial, request.item, request.station);
        // The filter decides whether the history is shown, not which intervals: if one of five
        // meets it, all five are written.
        if (history.intervals.empty() ||
            std::none_of(history.intervals.begin(), history.intervals.end(),
                         [&](const IntervalRow &i) { return meetsFilter(filter, i); }))
            return nothingMatches(context);
        if (json)
            writeJson(context, deviceHistoryJson(history, request.serial, request.item));
        else if (request.csv)
            printIntervalsCsv(context.out, history.intervals);
        else
            printDeviceHistory(context.out, history);
        return 0;
    }
    case Query::Station: {
        StationAt answer = stationAt(*store, *request.station, request.at);
        keepOnly(answer.devices, [&](const IntervalRow &i) { return meetsFilter(filter, i); });
        keepOnly(answer.states, [&](const StationStateRow &s) { return stateMeets(filter, s.state); });
        // Devices and states are filtered separately, so one list can be empty while the other is
        // not. Without conditions either is enough for an answer. A state condition needs a state
        // left: state=online on an offline station matches nothing, even if devices remain. A
        // device condition likewise needs a device left.
        if ((answer.devices.empty() && answer.states.empty()) || (!filter.states.empty() && answer.states.empty()) ||
            (!filter.device.empty() && answer.devices.empty()))
            return nothingMatches(context);
        if (json)
            writeJson(context, stationAtJson(answer));
        else if (request.csv)
            printStationAtCsv(context.out, answer);
        else
            printStationAt(context.out, answer);
        return 0;
    }
    case Query::Window: {
        std::vector<HistoryEvent> events = store->eventsBetween(request.since, request.until);
        // A station event has no device to test, so any device condition drops it; a state
        // condition in turn drops the arrivals and removals. Giving both kinds of condition
        // therefore leaves nothing.
        keepOnly(events, [&](const HistoryEvent &e) {
            if (e.kind == HistoryEvent::Kind::Station)
                return filter.device.empty() &&
                       (filter.stations.empty() || std::find(filter.stations.begin(), filter.stations.end(),
                                                             e.station.station) != filter.stations.end()) &&
                       stateMeets(filter, e.station.state);
            return filter.states.empty() && meetsFilter(filter, e.interval);
        });
        if (events.empty())
            return nothingMatches(context);
        if (json)
            writeJson(context, eventsJson(events));
        else if (request.csv)
            printEventsCsv(context.out, events);
        else
            printEvents(context.out, events);
        return 0;
    }
    case Query::Gone:
    case Query::Present: {
        // The two queries differ only in this call; filtering and output are shared.
        std::vector<IntervalRow> intervals =
            request.query == Query::Gone ? store->goneSince(request.since) : store->presentIntervals();
        keepOnly(intervals, [&](const IntervalRow &i) { return meetsFilter(filter, i); });
        if (!filter.states.empty()) {
            // state= on devices: their station's state now
            std::map<std::pair<std::string, std::string>, StationStateValue> states;
            // Looks up each root and station pair once, however many intervals share it. The root
            // is part of the key because the store is asked by station name alone and its rows
            // name their own root.
            for (const IntervalRow &interval : intervals)
                if (states.count({interval.root, interval.station}) == 0) {
                    // Set before the store's rows are read, so that they can overwrite it; a
                    // station with no recorded state counts as online.
                    states[{interval.root, interval.station}] = StationStateValue::Online;
                    for (const StationStateRow &state : store->stationStateAt(interval.station, nowSeconds()))
                        states[{state.root, state.station}] = state.state;
                }
            // The loop above has entered a state for each remaining interval, so the subscript
            // finds an entry and does not insert a default one.
            keepOnly(intervals, [&](const IntervalRow &i) { return stateMeets(filter, states[{i.root, i.station}]); });
        }
        if (intervals.empty())
            return nothingMatches(context);
        if (json)
            writeJson(context, intervalsJson(intervals));
        else if (request.csv)
            printIntervalsCsv(context.out, intervals);
        else
            printIntervals(context.out, intervals);
        return 0;
    }
    }
    // Every case returns, so this is reached only by a value outside the enumeration.
    return 1;
}

// The request is built while the closure is being made, so usage errors are thrown from here and
// not from the run.
CommandRun prepare(const Invocation &invocation) {
    return [request = historyRequest(invocation)](CommandContext &context) {
        try {
            // The store may also fail after it was opened, in the middle of a query. These two
            // kinds become one line on the error stream and status 1; other exceptions pass on to
            // the caller.
            return runHistory(request, context);
        } catch (const StoreRefused &error) {
            context.err << "kxsys: " << error.what() << '\n';
        } catch (const StoreAway &error) {
            context.err << "kxsys: " << error.what() << '\n';
        }
        return 1;
    };
}

#endif

} // namespace

// The command's declaration: its name, help page and options.
extern const Command historyCommand = Command::named("history")
    .withSummary("the lab's past, as kxsys lab --record keeps it")
    .withPage(R"(Usage: kxsys history --db DB [QUERY] [--where NAME=VALUE]... [--json | --csv]

Reads the history that 'kxsys lab --record DB' keeps (it may be writing it
meanwhile; nothing is written). QUERY is one of:
  --serial S                   every interval of that device, newest first,
                               and what changed between its sightings
  --item I --station NAME      the same for an item on a station
  --station NAME [--at TIME]   the station's devices and state at TIME
  --since TIME [--until TIME]  every arrival, removal and station change
  --gone [--since TIME]        devices that left and were not seen since
and without one, the devices present now. TIME is ISO 8601
(2026-12-22T19:04:46Z, 2026-12-22) or relative to now (-7d, -12h, -30m).
Each time says how it is known: told (the station's own clock), seen (the
recorder's clock), or a window A..B in which nobody recorded (a recorder
down, a station offline, a database away). Exits with status 1, printing
nothing on standard output, when nothing matches. Not in the 32-bit Windows
build.
)")
    .withOptions({&kDbOption, &kDbPasswordFileOption, &kSerialOption, &kItemOption, &kStationOption, &kAtOption,
                  &kSinceOption, &kUntilOption, &kGoneOption, &kHistoryWhereOption, &kHistoryCsvOption})
    .preparedBy(prepare);

} // namespace kxsys
