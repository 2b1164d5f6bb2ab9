#include "lab/record/SqlStore.h"

#include "lab/record/HistorySql.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <set>

namespace kxsys::lab::record {
namespace {

// Digests found to be two details' (for the process's life): written under the next free key.
std::mutex collidedMutex;
std::set<int64_t> collidedDigests;

bool hasCollided(int64_t digest) {
    std::lock_guard<std::mutex> lock(collidedMutex);
    return collidedDigests.count(digest) != 0;
}

const char *const kHistoryTables[] = {"kxsys_history", "device_detail", "presence", "station_state", "recorder",
                                      "station_item"};

int64_t number(const SqlCell &cell) { return cell ? std::stoll(*cell) : 0; }

std::optional<int64_t> optionalNumber(const SqlCell &cell) {
    return cell ? std::optional<int64_t>(std::stoll(*cell)) : std::nullopt;
}

const std::string &text(const SqlCell &cell) {
    static const std::string kEmpty;
    return cell ? *cell : kEmpty;
}

SqlValue nullable(const std::optional<int64_t> &value) { return value ? SqlValue(*value) : SqlValue(); }

TimeKnown timeKnown(const SqlCell &time, const SqlCell &known, const SqlCell &after) {
    TimeKnown result;
    result.time = number(time);
    result.known = knownFromText(text(known)).value_or(Known::Seen);
    result.after = optionalNumber(after);
    return result;
}

IntervalRow intervalFromRow(const SqlRow &row) {
    IntervalRow interval;
    interval.id = number(row[0]);
    interval.root = text(row[1]);
    interval.station = text(row[2]);
    interval.item = text(row[3]);
    DeviceDetail &d = interval.detail;
    for (auto [field, column] : {std::pair{&d.bus, 4}, {&d.vendor, 5}, {&d.product, 6}, {&d.serial, 7},
                                 {&d.location, 8}, {&d.vendorId, 9}, {&d.vendorName, 10}, {&d.productId, 11},
                                 {&d.productName, 12}, {&d.properties, 13}})
        *field = text(row[column]);
    interval.from = timeKnown(row[14], row[15], row[16]);
    if (row[17])
        interval.to = timeKnown(row[17], row[18], row[19]);
    return interval;
}

StationStateRow stateFromRow(const SqlRow &row) {
    StationStateRow state;
    state.root = text(row[0]);
    state.station = text(row[1]);
    state.state = text(row[2]) == "offline" ? StationStateValue::Offline : StationStateValue::Online;
    state.at = timeKnown(row[3], row[4], row[5]);
    return state;
}

std::vector<SqlValue> detailValues(int64_t key, const DeviceDetail &d) {
    return {key, d.bus, d.vendor, d.product, d.serial, d.location, d.vendorId, d.vendorName, d.productId,
            d.productName, d.properties};
}

} // namespace

SqlStore::SqlStore(std::unique_ptr<SqlConnection> connection, const DialectSql &sql, StoreMode mode,
                   const std::string &name)
    : connection_(std::move(connection)), sql_(sql) {
    checkSchema(mode, name);
}

void SqlStore::checkSchema(StoreMode mode, const std::string &name) {
    std::vector<std::string> tables;
    for (const SqlRow &row : connection_->run(sql_.tableNames, {}))
        tables.push_back(text(row[0]));
    const auto has = [&tables](const std::string &table) {
        return std::find(tables.begin(), tables.end(), table) != tables.end();
    };
    if (!has("kxsys_history")) {
        // Another program's table is fine beside ours in a shared server's database, never in a
        // file of its own, and never under one of our names.
        const bool ours = std::any_of(std::begin(kHistoryTables), std::end(kHistoryTables), has);
        if (ours || (!tables.empty() && &sql_ == &kSqliteSql))
            throw StoreRefused(name + " is not a kxsys history");
        if (mode == StoreMode::Read)
            throw StoreRefused(name + " holds no kxsys history yet");
        connection_->script("BEGIN");
        try {
            connection_->script(sql_.createSchema);
            connection_->script("COMMIT");
        } catch (...) {
            rollback();
            throw;
        }
        return;
    }
    std::map<std::string, std::string> meta;
    for (const SqlRow &row : connection_->run(sql_.readMeta, {}))
        meta[text(row[0])] = text(row[1]);
    if (meta["format"] != kSchemaFormat)
        throw StoreRefused(name + " is not a kxsys history");
    int version = 0;
    try {
        version = std::stoi(meta["version"]);
    } catch (...) {
        throw StoreRefused(name + " is not a kxsys history (its schema version is '" + meta["version"] + "')");
    }
    if (version > kSchemaVersion)
        throw StoreRefused(name + " holds a history of schema " + std::to_string(version) + ", newer than this kxsys (" +
                           std::to_string(kSchemaVersion) + "): use a newer kxsys");
    if (version == kSchemaVersion)
        return;
    if (version != 1)
        throw StoreRefused(name + " holds a history of unknown schema " + std::to_string(version));
    if (mode == StoreMode::Read)
        throw StoreRefused(name + " holds a history of schema 1: a recorder (kxsys lab --record) brings it to " +
                           std::to_string(kSchemaVersion));
    connection_->script("BEGIN");
    try {
        connection_->script(sql_.migrateFrom1);
        connection_->script("COMMIT");
    } catch (...) {
        rollback();
        throw;
    }
}

void SqlStore::lockRecorder(const std::string &root) { connection_->lockRecorder(root); }
void SqlStore::begin() {
    toCheck_.clear();
    connection_->script("BEGIN");
}

void SqlStore::commit() {
    connection_->flushSent();
    for (const auto &[digest, detail] : toCheck_)
        if (!storedDetailIs(digest, detail)) {
            {
                std::lock_guard<std::mutex> lock(collidedMutex);
                collidedDigests.insert(digest);
            }
            throw StoreAway("two device details share the digest " + std::to_string(digest) + ": writing again");
        }
    toCheck_.clear();
    connection_->script("COMMIT");
}

void SqlStore::rollback() noexcept {
    toCheck_.clear();
    try {
        connection_->script("ROLLBACK");
    } catch (...) {
        // a connection that is gone has rolled back by itself
    }
}

std::vector<IntervalRow> SqlStore::intervals(const char *sql, const std::vector<SqlValue> &parameters) {
    std::vector<IntervalRow> result;
    for (const SqlRow &row : connection_->run(sql, parameters))
        result.push_back(intervalFromRow(row));
    return result;
}

std::vector<StationStateRow> SqlStore::states(const char *sql, const std::vector<SqlValue> &parameters) {
    std::vector<StationStateRow> result;
    for (const SqlRow &row : connection_->run(sql, parameters))
        result.push_back(stateFromRow(row));
    return result;
}

std::vector<IntervalRow> SqlStore::openIntervals(const std::string &root) { return intervals(kHistorySql.openIntervals, {root}); }

std::vector<StationStateRow> SqlStore::lastStationStates(const std::string &root) {
    return states(kHistorySql.lastStates, {root});
}

std::optional<int64_t> SqlStore::recorderAlive(const std::string &root) {
    const std::vector<SqlRow> rows = connection_->run(kHistorySql.recorderAlive, {root});
    return rows.empty() ? std::nullopt : optionalNumber(rows[0][0]);
}

void SqlStore::markRecorderAlive(const std::string &root, int64_t time) { connection_->send(kHistorySql.markAlive, {root, time}); }

bool SqlStore::storedDetailIs(int64_t key, const DeviceDetail &detail) {
    const std::vector<SqlRow> rows = connection_->run(kHistorySql.readDetail, {key});
    if (rows.empty())
        return false;
    const SqlRow &row = rows[0];
    const DeviceDetail stored{text(row[0]), text(row[1]), text(row[2]), text(row[3]), text(row[4]),
                              text(row[5]), text(row[6]), text(row[7]), text(row[8]), text(row[9])};
    return stored == detail;
}

int64_t SqlStore::putDetail(int64_t digest, const DeviceDetail &detail) {
    if (hasCollided(digest)) {
        // the slow way, one key after the other until one is free or holds this detail
        for (int64_t key = digest;; key = (key + 1) & 0x7FFFFFFFFFFFFFFFll)
            if (!connection_->run(kHistorySql.insertDetail, detailValues(key, detail)).empty() || storedDetailIs(key, detail))
                return key;
    }
    connection_->send(kHistorySql.insertDetail, detailValues(digest, detail), [this, digest, detail](std::vector<SqlRow> &&rows) {
        if (rows.empty())
            toCheck_.emplace_back(digest, detail); // held already: the same detail, or a collision
    });
    return digest;
}

void SqlStore::addStationItem(const std::string &root, const std::string &station, const std::string &item) {
    connection_->send(kHistorySql.addStationItem, {station, item, root});
}

void SqlStore::openInterval(const IntervalRow &interval, int64_t detailKey) {
    connection_->send(kHistorySql.openInterval,
                      {interval.root, interval.station, interval.item, interval.detail.serial, detailKey,
                       interval.from.time, std::string(knownText(interval.from.known)), nullable(interval.from.after)});
}

void SqlStore::closeInterval(const std::string &root, const std::string &station, const std::string &item,
                             const TimeKnown &end) {
    connection_->send(kHistorySql.closeInterval,
                      {root, station, item, end.time, std::string(knownText(end.known)), nullable(end.after)});
}

void SqlStore::addStationState(const StationStateRow &state) {
    connection_->send(kHistorySql.addState, {state.root, state.station, std::string(stationStateText(state.state)), state.at.time,
                                     std::string(knownText(state.at.known)), nullable(state.at.after)});
}

int64_t SqlStore::pruneBefore(int64_t before, int limit) {
    const int64_t presence = static_cast<int64_t>(connection_->run(kHistorySql.pruneIntervals, {before, int64_t{limit}}).size());
    const int64_t stationStates = static_cast<int64_t>(connection_->run(kHistorySql.pruneStates, {before, int64_t{limit}}).size());
    return presence + stationStates;
}

int64_t SqlStore::pruneDetails(int64_t afterKey, int limit) {
    const std::vector<SqlRow> page = connection_->run(kHistorySql.detailPage, {afterKey, int64_t{limit}});
    if (page.empty() || !page[0][0])
        return 0;
    const int64_t last = number(page[0][0]);
    connection_->run(kHistorySql.pruneDetails, {afterKey, last});
    return last;
}

std::vector<IntervalRow> SqlStore::intervalsOfSerial(const std::string &serial) {
    return intervals(kHistorySql.intervalsOfSerial, {serial});
}

std::vector<IntervalRow> SqlStore::intervalsOfItem(const std::string &station, const std::string &item) {
    return intervals(kHistorySql.intervalsOfItem, {station, item});
}

std::vector<IntervalRow> SqlStore::intervalsAt(const std::string &station, int64_t at) {
    return intervals(kHistorySql.intervalsAt, {station, at});
}

std::vector<IntervalRow> SqlStore::presentIntervals() { return intervals(kHistorySql.presentIntervals, {}); }

std::vector<StationStateRow> SqlStore::stationStateAt(const std::string &station, int64_t at) {
    return states(kHistorySql.stationStateAt, {station, at});
}

std::vector<HistoryEvent> SqlStore::eventsBetween(int64_t since, int64_t until) {
    std::vector<HistoryEvent> events;
    for (IntervalRow &interval : intervals(kHistorySql.arrivalsBetween, {since, until})) {
        const TimeKnown at = interval.from;
        events.push_back({HistoryEvent::Kind::Arrival, at, std::move(interval), {}});
    }
    for (IntervalRow &interval : intervals(kHistorySql.removalsBetween, {since, until})) {
        const TimeKnown at = *interval.to;
        events.push_back({HistoryEvent::Kind::Removal, at, std::move(interval), {}});
    }
    for (StationStateRow &state : states(kHistorySql.statesBetween, {since, until})) {
        const TimeKnown at = state.at;
        events.push_back({HistoryEvent::Kind::Station, at, {}, std::move(state)});
    }
    // oldest first; at one time a removal before the arrival that may follow it
    std::stable_sort(events.begin(), events.end(), [](const HistoryEvent &a, const HistoryEvent &b) {
        if (a.at.time != b.at.time)
            return a.at.time < b.at.time;
        auto rank = [](HistoryEvent::Kind kind) {
            return kind == HistoryEvent::Kind::Station ? 0 : kind == HistoryEvent::Kind::Removal ? 1 : 2;
        };
        return rank(a.kind) < rank(b.kind);
    });
    return events;
}

std::vector<IntervalRow> SqlStore::goneSince(int64_t since) { return intervals(kHistorySql.goneSince, {since}); }

} // namespace kxsys::lab::record
