// The record's goals, on the database named by --db (a SQLite file or a postgresql:// URI that
// bench/record/run starts): one JSON object a line per goal or figure.
//   record_commit_p99_s     10,000 changes/s from 200 stations for 10 s: time from a change's
//                           queueing to its commit, p99 (each change counted at its batch's oldest)
//   record_step_vs_floor    the writer's storage step / prepared statements writing the same rows
//                           in transactions of the same size (10,000 changes)
//   record_serial_p99_ms, record_station_at_p99_ms, record_since_1000_p99_ms
//                           the queries on a database of --intervals intervals (default 10 million)
//   record_bytes_per_interval (SQLite) the file's size over its intervals
#include "FakeLab.h"

#include "lab/record/HistoryStore.h"
#include "lab/record/HistoryTime.h"
#include "lab/record/HistoryWriter.h"
#include "lab/record/Recorder.h"

#include <libpq-fe.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

using namespace kxsys::lab;
using namespace kxsys::lab::record;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Together these give 10,000 slots, a slot being one device at one station. Slot arithmetic
// throughout divides by kDevicesPerStation to get the station and takes the remainder for the
// device.
constexpr int kStations = 200, kDevicesPerStation = 50;
constexpr int kChangesPerSecond = 10000, kSeconds = 10;
// Equal to the number of slots, so a transaction of the storage step carries exactly one round and
// touches each device once.
constexpr size_t kTransaction = 10000;

bool isPostgres(const std::string &db) { return db.rfind("postgres", 0) == 0; }

// A target of 0 marks a plain figure: it is printed without a target and with one decimal. The
// label goes into the JSON unescaped, so callers must keep quotes and backslashes out of it.
void report(const char *name, double value, double target, const char *label = "") {
    if (target > 0)
        std::printf("{\"name\": \"%s\", \"value\": %.4f, \"target\": %g, \"label\": \"%s\"}\n", name, value, target, label);
    else
        std::printf("{\"name\": \"%s\", \"value\": %.1f, \"label\": \"%s\"}\n", name, value, label);
    // Stdout to a pipe is buffered in blocks; flushing lets a reader have each goal as soon as its
    // part ends, even if a later part fails.
    std::fflush(stdout);
}

// Takes the values by copy because it sorts them. The index is p times the count, cut to a whole
// number and held to the last element: for p = 0.99, 200 values give index 198, the second
// largest, and 100 values give index 99, the largest. No values give 0.
double percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[std::min(values.size() - 1, static_cast<size_t>(p * values.size()))];
}

// populateSql builds the same names inside SQL, so a change of format here has to be made there in
// both dialects, or the station queries find nothing.
std::string stationName(int s) {
    char name[16];
    std::snprintf(name, sizeof name, "bench-%03d", s);
    return name;
}
// The station sits above the low byte and the device in it, which keeps names distinct while a
// station has at most 256 devices. Station 3, device 5 is 3 * 256 + 5 = 773, written 00000305.
// populateSql repeats this formula.
std::string itemName(int s, int d) {
    char name[16];
    std::snprintf(name, sizeof name, "%08x", s * 256 + d);
    return name;
}

// ---- the recorder at 10,000 changes per second -----------------------------------------

void commitLatency(const std::string &db) {
    // Guards batches, which the recorder's commit callback fills and this function clears and
    // reads. Both are declared before the recorder so that they outlive it, since the callback
    // holds them by reference.
    std::mutex mutex;
    // For each commit, the seconds since its oldest change was queued and the number of changes in
    // it.
    std::vector<std::pair<double, size_t>> batches;
    RecordOptions options;
    options.database = db;
    // The recorder's log lines go to stderr, which keeps stdout to JSON objects.
    Recorder recorder(options, "zuvornsys", [](const std::string &line) { std::fprintf(stderr, "%s\n", line.c_str()); },
                      [&](size_t changes, Clock::time_point oldest) {
                          std::lock_guard<std::mutex> lock(mutex);
                          batches.push_back({std::chrono::duration<double>(Clock::now() - oldest).count(), changes});
                      });
    testing::FakeLab lab(recorder);
    // The starting devices are dated an hour back, so that the changes fed below are told later
    // than the state they alter.
    const int64_t start = nowSeconds();
    for (int s = 0; s < kStations; ++s) {
        lab.online(stationName(s), isoTime(start - 3600), false);
        for (int d = 0; d < kDevicesPerStation; ++d)
            lab.put(stationName(s), testing::labDevice(itemName(s, d), "S" + itemName(s, d), "1/0/0", isoTime(start - 3600)),
                    "", false);
    }
    lab.whole();
    // The initial load has to be committed before batches is cleared; otherwise its commits would
    // be counted among the latencies of the timed feed.
    recorder.flush(60s);
    {
        std::lock_guard<std::mutex> lock(mutex);
        batches.clear();
    }
    const auto begun = Clock::now();
    int64_t change = 0;
    // One tick is a millisecond and feeds 10 changes, so the 10,000 ticks feed 100,000. The told
    // time advances by a second per 1,000 ticks, in step with the real clock.
    for (int tick = 0; tick < kSeconds * 1000; ++tick) {
        const std::string told = isoTime(start + tick / 1000);
        for (int i = 0; i < kChangesPerSecond / 1000; ++i, ++change) {
            // Changes walk through the slots in order, one round a second. Change 12,345 is slot
            // 2,345 of round 1, which is station 46, device 45.
            const int slot = static_cast<int>(change % (kStations * kDevicesPerStation));
            const int s = slot / kDevicesPerStation, d = slot % kDevicesPerStation;
            const int round = static_cast<int>(change / (kStations * kDevicesPerStation));
            const std::string item = itemName(s, d);
            // Round 0 removes the devices loaded above, rounds 1 and 2 put them back at differing
            // locations, round 3 removes them again, and so on up to round 9.
            if (round % 3 == 0)
                lab.remove(stationName(s), item, told);
            else
                lab.put(stationName(s), testing::labDevice(item, "S" + item, std::to_string(round) + "/0/0"), told);
        }
        // The deadline is counted from the start and not from the previous tick, so a late tick is
        // made up by the following ones and the mean rate holds.
        std::this_thread::sleep_until(begun + std::chrono::milliseconds(tick + 1));
    }
    // Close to 10 s when the feed kept its pace. It is printed in the label, so that a p99
    // measured at a lower rate can be told apart.
    const double fed = std::chrono::duration<double>(Clock::now() - begun).count();
    const bool flushed = recorder.flush(120s);
    std::vector<double> latencies;
    {
        std::lock_guard<std::mutex> lock(mutex);
        // A batch's latency is entered once per change, so the percentile is over changes: a
        // commit of 500 changes weighs 500 times as much as a commit of one.
        for (const auto &[latency, count] : batches)
            latencies.insert(latencies.end(), count, latency);
    }
    // A flush that did not finish leaves changes without a latency, so the goal is reported as
    // 1e9, far beyond its target, instead of a percentile of the rest.
    report("record_commit_p99_s", flushed ? percentile(latencies, 0.99) : 1e9, 2.0,
           (std::to_string(latencies.size()) + " changes in " + std::to_string(fed).substr(0, 5) + " s").c_str());
}

// ---- the storage step against its floor ---------------------------------------------------

std::vector<RecordedChange> stepChanges(int rounds) {
    std::vector<RecordedChange> changes;
    // A fixed start gives the subject and the floor the same times to write, on whatever day the
    // benchmark runs.
    const int64_t start = 1797000000;
    // Counting from 1 makes the first round an arrival. In 10 rounds, 3, 6 and 9 are removals and
    // the other seven are arrivals, which makes 70,000 intervals, 60,000 of them closed and the
    // 10,000 of round 10 left open.
    for (int round = 1; round <= rounds; ++round)
        for (int slot = 0; slot < kStations * kDevicesPerStation; ++slot) {
            const int s = slot / kDevicesPerStation, d = slot % kDevicesPerStation;
            RecordedChange change;
            change.station = stationName(s);
            change.item = itemName(s, d);
            change.told = isoTime(start + round * 10);
            change.seen = start + round * 10;
            change.kind = round % 3 == 0 ? RecordedChange::Kind::Removal : RecordedChange::Kind::Arrival;
            // The round goes into the location, so a device's successive arrivals differ in their
            // details. Removals carry a device too, which the floor does not read.
            change.device = testing::labDevice(change.item, "S" + change.item, std::to_string(round) + "/0/0");
            changes.push_back(std::move(change));
        }
    return changes;
}

double subjectStep(const std::string &db, const std::vector<RecordedChange> &changes) {
    // Opening the store, taking the lock and making the writer stay outside the timing, as
    // connecting and preparing do in floorStep.
    auto store = openHistoryStore(parseHistoryDatabase(db), StoreMode::Record);
    store->lockRecorder("zuvornsys");
    HistoryWriter writer(*store, "zuvornsys");
    const auto begun = Clock::now();
    for (size_t at = 0; at < changes.size(); at += kTransaction) {
        store->begin();
        for (size_t i = at; i < std::min(changes.size(), at + kTransaction); ++i)
            writer.apply(changes[i]);
        // One mark per transaction, inside it and with the same time as the floor's alive(), so
        // that both sides pay for it equally.
        store->markRecorderAlive("zuvornsys", 1797000000 + static_cast<int64_t>(at));
        store->commit();
    }
    return std::chrono::duration<double>(Clock::now() - begun).count();
}

// The least any implementation must do: the same rows by prepared statements, the open
// intervals' ids in a map, the details' digests computed as the subject computes them.
class FloorWriter {
public:
    virtual ~FloorWriter() = default;
    // Used for the transaction's bounds. PostgresFloor compares the text exactly, so callers must
    // write BEGIN and COMMIT in capitals and without a semicolon.
    virtual void exec(const char *sql) = 0;
    virtual void detail(int64_t key, const DeviceDetail &d) = 0;
    // The result is handed back to close() as the interval's id. Both floors return 0 and ignore
    // it there, because they close by station and item.
    virtual int64_t open(const RecordedChange &c, int64_t key, int64_t from) = 0;
    virtual void close(const RecordedChange &c, int64_t id, int64_t to) = 0;
    virtual void alive(int64_t time) = 0;
    virtual void stationItem(const RecordedChange &c) = 0;
};

// Shared by both databases, which read $1 differently: PostgreSQL takes the digit as the position,
// SQLite takes it as a name and numbers names by first appearance. The bind indexes below hold for
// both because each text names its parameters in ascending order.
const char kFloorDetail[] = "INSERT INTO device_detail VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11) ON CONFLICT (digest) DO NOTHING";
const char kFloorAlive[] = "INSERT INTO recorder (root, alive) VALUES ('zuvornsys', $1) ON CONFLICT (root) DO UPDATE SET alive = excluded.alive";

// An open interval closed by its key, not by an id read back: on a server the least work then
// sends a transaction's statements without a round trip each (the pipeline).
const char kFloorOpenByKey[] = "INSERT INTO presence (root, station, item, serial, detail, from_time, from_known) VALUES ('zuvornsys', $1, $2, $3, $4, $5, 'told')";
// Closes whatever is open for the station and item, so a device's old interval must be closed
// before its new one is inserted; in the other order the new row would be closed as well.
const char kFloorCloseByKey[] = "UPDATE presence SET to_time = $1, to_known = 'told' WHERE station = $2 AND item = $3 AND root = 'zuvornsys' AND to_time IS NULL";

const char kFloorStationItem[] = "INSERT INTO station_item VALUES ($1, $2, 'zuvornsys') ON CONFLICT DO NOTHING";

// Prepares each statement once and then binds, steps and resets it for every row. The tables must
// exist by then, since SQLite checks them when preparing; floorStep sees to that.
class SqliteFloor final : public FloorWriter {
public:
    explicit SqliteFloor(const std::string &path) {
        sqlite3_open(path.c_str(), &db_);
        // With a write-ahead log and synchronous at NORMAL, a commit appends to the log without
        // syncing it; the syncs come with checkpoints.
        exec("PRAGMA journal_mode = WAL");
        exec("PRAGMA synchronous = NORMAL");
        // The first pair is written with its type because the list's element type is deduced from
        // it; the braces after it could not supply one.
        for (auto [statement, sql] : {std::pair{&detail_, kFloorDetail}, {&open_, kFloorOpenByKey},
                                      {&close_, kFloorCloseByKey}, {&alive_, kFloorAlive}, {&item_, kFloorStationItem}})
            sqlite3_prepare_v2(db_, sql, -1, statement, nullptr);
    }
    ~SqliteFloor() override {
        // Statements go before the connection: sqlite3_close refuses to close while one is still
        // unfinalized.
        for (sqlite3_stmt *s : {detail_, open_, close_, alive_, item_})
            sqlite3_finalize(s);
        sqlite3_close(db_);
    }
    void exec(const char *sql) override { sqlite3_exec(db_, sql, nullptr, nullptr, nullptr); }
    void detail(int64_t key, const DeviceDetail &d) override {
        sqlite3_bind_int64(detail_, 1, key);
        int n = 2;
        // Parameters 2 to 11, in the order of the table's columns. SQLITE_STATIC makes SQLite keep
        // the pointer instead of a copy, which holds here because the step follows before the
        // caller's strings can change.
        for (const std::string *text : {&d.bus, &d.vendor, &d.product, &d.serial, &d.location, &d.vendorId,
                                        &d.vendorName, &d.productId, &d.productName, &d.properties})
            sqlite3_bind_text(detail_, n++, text->data(), static_cast<int>(text->size()), SQLITE_STATIC);
        step(detail_);
    }
    int64_t open(const RecordedChange &c, int64_t key, int64_t from) override {
        sqlite3_bind_text(open_, 1, c.station.data(), static_cast<int>(c.station.size()), SQLITE_STATIC);
        sqlite3_bind_text(open_, 2, c.item.data(), static_cast<int>(c.item.size()), SQLITE_STATIC);
        sqlite3_bind_text(open_, 3, c.device.line[4].data(), static_cast<int>(c.device.line[4].size()), SQLITE_STATIC);
        sqlite3_bind_int64(open_, 4, key);
        sqlite3_bind_int64(open_, 5, from);
        step(open_);
        return 0;
    }
    void close(const RecordedChange &c, int64_t, int64_t to) override {
        sqlite3_bind_int64(close_, 1, to);
        sqlite3_bind_text(close_, 2, c.station.data(), static_cast<int>(c.station.size()), SQLITE_STATIC);
        sqlite3_bind_text(close_, 3, c.item.data(), static_cast<int>(c.item.size()), SQLITE_STATIC);
        step(close_);
    }
    void stationItem(const RecordedChange &c) override {
        sqlite3_bind_text(item_, 1, c.station.data(), static_cast<int>(c.station.size()), SQLITE_STATIC);
        sqlite3_bind_text(item_, 2, c.item.data(), static_cast<int>(c.item.size()), SQLITE_STATIC);
        step(item_);
    }
    void alive(int64_t time) override {
        sqlite3_bind_int64(alive_, 1, time);
        step(alive_);
    }

private:
    // Runs the statement to its end. The reset is what allows new values to be bound for the next
    // row; SQLite rejects a bind on a statement that has been stepped and not reset.
    static void step(sqlite3_stmt *s) {
        while (sqlite3_step(s) == SQLITE_ROW) {
        }
        sqlite3_reset(s);
    }
    sqlite3 *db_ = nullptr;
    sqlite3_stmt *detail_ = nullptr, *open_ = nullptr, *close_ = nullptr, *alive_ = nullptr, *item_ = nullptr;
};

// Between BEGIN and COMMIT the connection is in pipeline mode: statements are queued without
// waiting for their answers, which are collected every 256 statements and once more before the
// commit.
class PostgresFloor final : public FloorWriter {
public:
    explicit PostgresFloor(const std::string &uri) : db_(PQconnectdb(uri.c_str())) {
        // No parameter types are given, so the server infers them from the columns, and values can
        // be sent as text.
        for (auto [name, sql] : {std::pair{"d", kFloorDetail}, {"o", kFloorOpenByKey}, {"c", kFloorCloseByKey},
                                 {"a", kFloorAlive}, {"i", kFloorStationItem}})
            PQclear(PQprepare(db_, name, sql, 0, nullptr));
    }
    ~PostgresFloor() override { PQfinish(db_); }
    void exec(const char *sql) override {
        // PQexec is not allowed in pipeline mode, so the answers are drained and the mode left
        // before COMMIT is sent. This relies on sent_ being above 0, which floorStep ensures by
        // calling alive() in every transaction.
        if (std::strcmp(sql, "COMMIT") == 0 && sent_ > 0) {
            PQpipelineSync(db_);
            for (;;) {
                // A null result merely separates one statement's answers from the next one's, so
                // the loop ends at the sync result and not at null. PQclear accepts null.
                PGresult *r = PQgetResult(db_);
                if (r != nullptr && PQresultStatus(r) == PGRES_PIPELINE_SYNC) {
                    PQclear(r);
                    break;
                }
                PQclear(r);
            }
            PQexitPipelineMode(db_);
            sent_ = 0;
        }
        PQclear(PQexec(db_, sql));
        // BEGIN itself is answered first; the pipeline starts with the statement after it.
        if (std::strcmp(sql, "BEGIN") == 0)
            PQenterPipelineMode(db_);
    }
    void detail(int64_t key, const DeviceDetail &d) override {
        // The number's text must live in a named string until send() returns, since values holds
        // bare pointers. libpq copies them into its own buffer when sending.
        const std::string k = std::to_string(key);
        const char *values[] = {k.c_str(), d.bus.c_str(), d.vendor.c_str(), d.product.c_str(), d.serial.c_str(),
                                d.location.c_str(), d.vendorId.c_str(), d.vendorName.c_str(), d.productId.c_str(),
                                d.productName.c_str(), d.properties.c_str()};
        send("d", 11, values);
    }
    int64_t open(const RecordedChange &c, int64_t key, int64_t from) override {
        const std::string k = std::to_string(key), f = std::to_string(from);
        const char *values[] = {c.station.c_str(), c.item.c_str(), c.device.line[4].c_str(), k.c_str(), f.c_str()};
        send("o", 5, values);
        return 0;
    }
    void close(const RecordedChange &c, int64_t, int64_t to) override {
        const std::string t = std::to_string(to);
        const char *values[] = {t.c_str(), c.station.c_str(), c.item.c_str()};
        send("c", 3, values);
    }
    void alive(int64_t time) override {
        const std::string t = std::to_string(time);
        const char *values[] = {t.c_str()};
        send("a", 1, values);
    }
    void stationItem(const RecordedChange &c) override {
        const char *values[] = {c.station.c_str(), c.item.c_str()};
        send("i", 2, values);
    }

private:
    // As the subject, the answers are read every 256 statements, so that no buffer fills up.
    void send(const char *name, int count, const char *const *values) {
        // Null lengths and formats mean that every value is a NUL-terminated text.
        PQsendQueryPrepared(db_, name, count, values, nullptr, nullptr, 0);
        // The sync does not commit, because the transaction was opened by an explicit BEGIN. The
        // connection stays in pipeline mode afterwards.
        if (++sent_ % 256 == 0) {
            PQpipelineSync(db_);
            for (;;) {
                PGresult *r = PQgetResult(db_);
                if (r != nullptr && PQresultStatus(r) == PGRES_PIPELINE_SYNC) {
                    PQclear(r);
                    break;
                }
                PQclear(r);
            }
        }
    }
    PGconn *db_;
    size_t sent_ = 0;
};

double floorStep(const std::string &db, const std::vector<RecordedChange> &changes) {
    // Opened for recording so that the tables exist before the floor prepares its statements; the
    // store is dropped again at the end of this statement.
    openHistoryStore(parseHistoryDatabase(db), StoreMode::Record); // the same schema
    std::unique_ptr<FloorWriter> floor;
    if (isPostgres(db))
        floor = std::make_unique<PostgresFloor>(db);
    else
        floor = std::make_unique<SqliteFloor>(db);
    // Devices with an open interval, by station and item. With both floors the stored id is 0, and
    // what counts is whether the key is there.
    std::unordered_map<std::string, int64_t> open;
    std::unordered_set<std::string> items;
    const auto begun = Clock::now();
    for (size_t at = 0; at < changes.size(); at += kTransaction) {
        floor->exec("BEGIN");
        for (size_t i = at; i < std::min(changes.size(), at + kTransaction); ++i) {
            const RecordedChange &c = changes[i];
            const int64_t time = *parseIsoTime(c.told);
            const std::string key = c.station + '/' + c.item;
            // An arrival for a device already open ends the old interval at the moment the new one
            // begins: round 2 closes round 1's interval at start + 20 and opens its own there. A
            // removal closes and opens nothing.
            auto found = open.find(key);
            if (found != open.end()) {
                floor->close(c, found->second, time);
                open.erase(found);
            }
            if (c.kind == RecordedChange::Kind::Arrival) {
                const DeviceDetail d = detailOf(c.device);
                const int64_t digest = d.digest();
                floor->detail(digest, d);
                // True at a device's first arrival alone, so the station_item rows are all sent in
                // the first transaction.
                if (items.insert(key).second)
                    floor->stationItem(c);
                open[key] = floor->open(c, digest, time);
            }
        }
        floor->alive(1797000000 + static_cast<int64_t>(at));
        floor->exec("COMMIT");
    }
    return std::chrono::duration<double>(Clock::now() - begun).count();
}

// Rows of the presence table, open or closed: the subject and the floor must write as many.
int64_t presenceRows(const std::string &db) {
    // Stays -1 when the count fails, which the caller's test for more than 0 rejects, so two
    // failed counts cannot pass for equal work.
    int64_t rows = -1;
    if (isPostgres(db)) {
        PGconn *c = PQconnectdb(db.c_str());
        // count(to_time) skips nulls and so counts the closed intervals. Both counts are packed
        // into one number: 70,000 rows with 60,000 closed become 70,000,060,000. This is
        // unambiguous while fewer than a million are closed.
        PGresult *r = PQexec(c, "SELECT count(*), count(to_time) FROM presence");
        if (PQresultStatus(r) == PGRES_TUPLES_OK)
            rows = std::strtoll(PQgetvalue(r, 0, 0), nullptr, 10) * 1000000 + std::strtoll(PQgetvalue(r, 0, 1), nullptr, 10);
        PQclear(r);
        PQfinish(c);
        return rows;
    }
    sqlite3 *c = nullptr;
    sqlite3_open(db.c_str(), &c);
    sqlite3_stmt *s = nullptr;
    if (sqlite3_prepare_v2(c, "SELECT count(*) * 1000000 + count(to_time) FROM presence", -1, &s, nullptr) == SQLITE_OK &&
        sqlite3_step(s) == SQLITE_ROW)
        rows = sqlite3_column_int64(s, 0);
    sqlite3_finalize(s);
    sqlite3_close(c);
    return rows;
}

// ---- the queries on a large history ----------------------------------------------------------

constexpr int kSlots = kStations * kDevicesPerStation;
constexpr int64_t kEpoch = 1735689600; // 2025-01-01
constexpr int64_t kSpan = 365 * 86400;

std::string populateSql(bool postgres, int64_t intervals, int64_t serials) {
    // The default 10 million intervals give 1,000 per slot, each 31,536 s long. There must be at
    // least kSlots intervals, because perSlot is a divisor.
    const int64_t perSlot = intervals / kSlots, length = kSpan / perSlot;
    const std::string n = std::to_string(intervals), s = std::to_string(serials), slots = std::to_string(kSlots);
    // interval k of a slot starts at k lengths, the slots staggered over the first length, so that
    // the changes spread over the year; each slot's last interval is open
    const std::string from = std::to_string(kEpoch) + " + (i / " + slots + ") * " + std::to_string(length) + " + ((i % " +
                             slots + ") * 7907 % 1000) * " + std::to_string(std::max<int64_t>(1, length / 1000));
    // With the default sizes, i = 12,345 is interval 1 of slot 2,345. It starts 31,536 s plus a
    // stagger of 915 * 31 = 28,365 s after kEpoch and ends 31,476 s later, 60 s before the slot's
    // next one. The largest stagger, 999 * 31 s, stays below one length.
    const std::string last = "i / " + slots + " = " + std::to_string(perSlot - 1);
    const std::string ends = from + ", 'told', CASE WHEN " + last + " THEN NULL ELSE " + from + " + " +
                             std::to_string(length - 60) + " END, CASE WHEN " + last + " THEN NULL ELSE 'told' END";
    // Both dialects must produce the same rows. Presence computes the serial and the detail key
    // from one expression, (i * 7919) modulo the serials, the key being one higher to match the i
    // + 1 in device_detail. With a million serials this spreads ten intervals over each.
    if (postgres)
        return "INSERT INTO device_detail SELECT i + 1, 'pci', 'Varnholt (0x1D7A)', 'PCI-7155 Multifunction I/O (0x7155)', "
               "'S' || lpad(i::text, 8, '0'), (i % 16) || '/0/0', '0x1D7A', 'Varnholt', '0x7155', "
               "'PCI-7155 Multifunction I/O', '{\"kTagVendorId\":7546,\"kTagSerialNumber\":\"S' || lpad(i::text, 8, '0') || "
               "'\",\"kTagLocationText\":\"' || (i % 16) || '/0/0\"}' FROM generate_series(0::bigint, " + s + " - 1) i;"
               "INSERT INTO presence (root, station, item, serial, detail, from_time, from_known, to_time, to_known) "
               "SELECT 'zuvornsys', 'bench-' || lpad(((i % " + slots + ") / 50)::text, 3, '0'), "
               "lpad(to_hex(((i % " + slots + ") / 50) * 256 + (i % 50)), 8, '0'), "
               "'S' || lpad(((i * 7919) % " + s + ")::text, 8, '0'), (i * 7919) % " + s + " + 1, " + ends +
               " FROM generate_series(0::bigint, " + n + " - 1) i; "
               "INSERT INTO station_item SELECT DISTINCT station, item, root FROM presence; ANALYZE;";
    return "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " + s + " - 1) "
           "INSERT INTO device_detail SELECT i + 1, 'pci', 'Varnholt (0x1D7A)', 'PCI-7155 Multifunction I/O (0x7155)', "
           "printf('S%08d', i), (i % 16) || '/0/0', '0x1D7A', 'Varnholt', '0x7155', 'PCI-7155 Multifunction I/O', "
           "'{\"kTagVendorId\":7546,\"kTagSerialNumber\":\"' || printf('S%08d', i) || '\",\"kTagLocationText\":\"' || "
           "(i % 16) || '/0/0\"}' FROM n;"
           "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " + n + " - 1) "
           "INSERT INTO presence (root, station, item, serial, detail, from_time, from_known, to_time, to_known) "
           "SELECT 'zuvornsys', printf('bench-%03d', (i % " + slots + ") / 50), "
           "printf('%08x', ((i % " + slots + ") / 50) * 256 + (i % 50)), "
           "printf('S%08d', (i * 7919) % " + s + "), (i * 7919) % " + s + " + 1, " + ends + " FROM n; "
           "INSERT INTO station_item SELECT DISTINCT station, item, root FROM presence; ANALYZE;";
}

void queries(const std::string &db, int64_t intervals) {
    const int64_t serials = std::max<int64_t>(1, intervals / 10);
    {
        // Creates the schema and closes the store again before the bulk load opens its own
        // connection.
        openHistoryStore(parseHistoryDatabase(db), StoreMode::Record);
        const auto begun = Clock::now();
        const std::string sql = populateSql(isPostgres(db), intervals, serials);
        if (isPostgres(db)) {
            PGconn *c = PQconnectdb(db.c_str());
            // The server runs a text of several statements as one transaction, and PQexec returns
            // the last result or the error that stopped it, so one check covers them all.
            PGresult *r = PQexec(c, sql.c_str());
            if (PQresultStatus(r) != PGRES_COMMAND_OK)
                std::fprintf(stderr, "populate: %s\n", PQerrorMessage(c));
            PQclear(r);
            PQfinish(c);
        } else {
            sqlite3 *c = nullptr;
            sqlite3_open(db.c_str(), &c);
            char *error = nullptr;
            // One transaction around the whole load spares a commit per statement and leaves no
            // partial rows behind if the connection closes on an error.
            sqlite3_exec(c, ("BEGIN;" + sql + "COMMIT;").c_str(), nullptr, nullptr, &error);
            if (error != nullptr)
                std::fprintf(stderr, "populate: %s\n", error);
            sqlite3_free(error);
            sqlite3_close(c);
        }
        report("record_populate_s", std::chrono::duration<double>(Clock::now() - begun).count(), 0,
               (std::to_string(intervals) + " intervals, seconds to build").c_str());
    }
    auto store = openHistoryStore(parseHistoryDatabase(db), StoreMode::Read);
    // A fixed seed asks the same questions on each run with the same number of intervals, so runs
    // can be compared.
    std::mt19937_64 random(42);
    // Returns the milliseconds of one query, including building its result, and adds the number of
    // rows to the caller's total.
    const auto timed = [](auto &&query, size_t &rows) {
        const auto begun = Clock::now();
        rows += query();
        return std::chrono::duration<double, std::milli>(Clock::now() - begun).count();
    };
    std::vector<double> serial, stationAt, since;
    size_t rows = 0;
    char text[32];
    for (int i = 0; i < 200; ++i) {
        // Must match the serials written by populateSql, an S and eight digits, with numbers below
        // the count of serials.
        std::snprintf(text, sizeof text, "S%08lld", static_cast<long long>(random() % serials));
        serial.push_back(timed([&] { return store->intervalsOfSerial(text).size(); }, rows));
    }
    for (int i = 0; i < 200; ++i) {
        const std::string station = stationName(static_cast<int>(random() % kStations));
        const int64_t at = kEpoch + static_cast<int64_t>(random() % kSpan);
        // One sample covers both lookups: the devices at the station and the station's own state
        // at that moment.
        stationAt.push_back(timed([&] { return store->intervalsAt(station, at).size() + store->stationStateAt(station, at).size(); }, rows));
    }
    // changes per second over the history: two per interval
    const int64_t window = std::max<int64_t>(1, 1000 * kSpan / (2 * intervals));
    size_t events = 0;
    for (int i = 0; i < 100; ++i) {
        // Starting at least one window before the end keeps the whole window inside the history.
        const int64_t from = kEpoch + static_cast<int64_t>(random() % (kSpan - window));
        since.push_back(timed([&] { const size_t n = store->eventsBetween(from, from + window).size(); events += n; return n; }, rows));
    }
    const std::string size = std::to_string(intervals) + " intervals";
    report("record_serial_p99_ms", percentile(serial, 0.99), 5, size.c_str());
    report("record_station_at_p99_ms", percentile(stationAt, 0.99), 20, size.c_str());
    report("record_since_1000_p99_ms", percentile(since, 0.99), 20,
           (size + ", " + std::to_string(events / 100) + " changes a window").c_str());
    if (!isPostgres(db)) {
        // The reading connection is closed first, since a reader can keep the checkpoint from
        // finishing.
        store.reset();
        sqlite3 *c = nullptr;
        sqlite3_open(db.c_str(), &c);
        // Moves the log's pages into the database file, so that the page count below covers all
        // that was written.
        sqlite3_exec(c, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
        sqlite3_stmt *s = nullptr;
        sqlite3_prepare_v2(c, "SELECT page_count * page_size FROM pragma_page_count(), pragma_page_size()", -1, &s, nullptr);
        sqlite3_step(s);
        const double bytes = static_cast<double>(sqlite3_column_int64(s, 0));
        sqlite3_finalize(s);
        sqlite3_close(c);
        report("record_bytes_per_interval", bytes / static_cast<double>(intervals), 250,
               (size + ", " + std::to_string(serials) + " devices, indexes included").c_str());
    }
}

} // namespace

int main(int argc, char **argv) {
    std::string db, part = "all";
    int64_t intervals = 10000000;
    // Options come in pairs of name and value. A last name without a value is ignored, as is a
    // pair with an unknown name.
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--db") == 0)
            db = argv[i + 1];
        else if (std::strcmp(argv[i], "--intervals") == 0)
            intervals = std::atoll(argv[i + 1]);
        else if (std::strcmp(argv[i], "--part") == 0)
            part = argv[i + 1];
    }
    if (db.empty()) {
        std::fprintf(stderr, "usage: zu_record_bench --db DB [--part commit|step|queries] [--intervals N]\n");
        return 2;
    }
    try {
        const std::string second = isPostgres(db) ? db : db + ".floor";
        if (part == "all" || part == "commit")
            commitLatency(db);
        if (part == "all" || part == "step") {
            const std::vector<RecordedChange> changes = stepChanges(10);
            // A server has one database for all parts, so the rows of the commit part are cleared
            // before the step is counted. With SQLite, the parts use files of their own beside the
            // named one.
            if (isPostgres(db)) {
                PGconn *c = PQconnectdb(db.c_str());
                PQclear(PQexec(c, "TRUNCATE presence, device_detail, station_state, recorder, station_item"));
                PQfinish(c);
            }
            const std::string subjectDb = isPostgres(db) ? db : db + ".step";
            const std::string floorDb = isPostgres(db) ? db : db + ".floor";
            const double subject = subjectStep(subjectDb, changes);
            // Counted before the tables are emptied for the floor, which on a server writes into
            // the same ones.
            const int64_t subjectRows = presenceRows(subjectDb);
            if (isPostgres(db)) {
                // the floor on the same schema, emptied
                PGconn *c = PQconnectdb(db.c_str());
                PQclear(PQexec(c, "TRUNCATE presence, device_detail, station_state, recorder, station_item"));
                PQfinish(c);
            }
            const double floor = floorStep(floorDb, changes);
            const bool same = subjectRows > 0 && presenceRows(floorDb) == subjectRows;
            // The ratio stands only when both sides left the same number of rows and of closed
            // intervals; otherwise 1e9 misses the target. The label's temporary string lives until
            // the call returns, so passing its c_str() is valid.
            report("record_step_vs_floor", same ? subject / floor : 1e9, 1.5,
                   same ? (std::to_string(changes.size()) + " changes, " + std::to_string(subject).substr(0, 5) + " s vs " +
                           std::to_string(floor).substr(0, 5) + " s").c_str()
                        : "the floor wrote other rows than the subject");
            // Leaves empty tables for the queries part, whose generated detail keys and intervals
            // are inserted without a conflict clause.
            if (isPostgres(db)) {
                PGconn *c = PQconnectdb(db.c_str());
                PQclear(PQexec(c, "TRUNCATE presence, device_detail, station_state, recorder, station_item"));
                PQfinish(c);
            }
        }
        if (part == "all" || part == "queries")
            queries(isPostgres(db) ? db : db + ".big", intervals);
    } catch (const std::exception &error) {
        // Errors go to stderr with exit status 1, while 2 stands for a missing --db. Goals already
        // printed remain valid lines of output.
        std::fprintf(stderr, "zu_record_bench: %s\n", error.what());
        return 1;
    }
    return 0;
}
