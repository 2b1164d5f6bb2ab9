// The recorder against a fake feed, the same cases on SQLite and on a real PostgreSQL: what it
// keeps, replays that add nothing, reconciliation with windows, the database away, a second
// recorder, schemas old, new and foreign, pruning, and the queries on what it kept.
#include "FakeLab.h"
#include "TestDatabase.h"

#include "lab/record/HistoryQuery.h"
#include "lab/record/HistoryTime.h"
#include "lab/record/Recorder.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <condition_variable>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

namespace kxsys::lab::record {
namespace {

using testing::Dialect;
using testing::FakeLab;
using testing::labDevice;
using namespace std::chrono_literals;

const std::string T0 = "2026-12-22T08:00:00Z", T1 = "2026-12-22T09:00:00Z", T2 = "2026-12-22T10:00:00Z",
                  T3 = "2026-12-22T11:00:00Z";

int64_t at(const std::string &iso) { return *parseIsoTime(iso); }

// What the recorder said on standard error.
struct Said {
    std::mutex mutex;
    std::vector<std::string> lines;
    std::function<void(const std::string &)> sink() {
        return [this](const std::string &line) {
            std::lock_guard<std::mutex> lock(mutex);
            lines.push_back(line);
        };
    }
    size_t count(const std::string &part) {
        std::lock_guard<std::mutex> lock(mutex);
        return static_cast<size_t>(std::count_if(lines.begin(), lines.end(), [&](const std::string &l) {
            return l.find(part) != std::string::npos;
        }));
    }
};

class RecorderTest : public ::testing::TestWithParam<Dialect> {
protected:
    void SetUp() override { db = testing::makeTestDatabase(GetParam()); }

    std::unique_ptr<Recorder> recorder(const std::string &root = "zuvornsys", std::optional<int> keepDays = {},
                                       size_t backlog = kBacklogLimit) {
        RecordOptions options;
        options.database = db->spec();
        options.commitInterval = 50ms;
        options.keepDays = keepDays;
        options.backlogLimit = backlog;
        return std::make_unique<Recorder>(options, root, said.sink());
    }
    std::unique_ptr<HistoryStore> reader() { return openHistoryStore(parseHistoryDatabase(db->spec()), StoreMode::Read); }
    std::vector<IntervalRow> intervalsOf(const std::string &serial) { return reader()->intervalsOfSerial(serial); }
    int count(const std::string &table) { return std::stoi(db->sql("SELECT count(*) FROM " + table)); }

    std::unique_ptr<testing::TestDatabase> db;
    Said said;
};

TEST_P(RecorderTest, KeepsArrivalsRemovalsChangesAndStationStatesWithTheStationsTimes) {
    auto rec = recorder();
    FakeLab lab(*rec);
    lab.online("bench-07", T0, false);
    lab.put("bench-07", labDevice("00001a2b", "01A2B3C4", "3/0/0", T1), "", false);
    lab.whole();
    lab.put("bench-07", labDevice("00001a2b", "01A2B3C4", "5/0/1", T1), T2);
    lab.remove("bench-07", "00001a2b", T3);
    lab.offline("bench-07", T3);
    ASSERT_TRUE(rec->flush(10s));

    const DeviceHistory history = deviceHistory(*reader(), std::string("01A2B3C4"), std::nullopt, std::nullopt);
    ASSERT_EQ(history.intervals.size(), 2u);
    const IntervalRow &newer = history.intervals[0], &older = history.intervals[1];
    EXPECT_EQ(older.from.time, at(T1));
    EXPECT_EQ(older.from.known, Known::Told);
    ASSERT_TRUE(older.to);
    EXPECT_EQ(older.to->time, at(T2));
    EXPECT_EQ(newer.from.time, at(T2));
    ASSERT_TRUE(newer.to);
    EXPECT_EQ(newer.to->time, at(T3));
    EXPECT_EQ(newer.to->known, Known::Told);
    EXPECT_EQ(newer.detail.location, "5/0/1");
    EXPECT_EQ(newer.root, "zuvornsys");
    ASSERT_EQ(history.differences.size(), 1u);
    EXPECT_EQ(history.differences[0].property, "kTagLocationText");
    EXPECT_EQ(history.differences[0].before, "3/0/0");
    EXPECT_EQ(history.differences[0].after, "5/0/1");
    EXPECT_EQ(history.differences[0].older, 1u);

    const std::vector<HistoryEvent> events = reader()->eventsBetween(at(T0), at(T3));
    ASSERT_EQ(events.size(), 6u); // online, arrival, removal + arrival (the change), removal, offline
    EXPECT_EQ(events.front().kind, HistoryEvent::Kind::Station);
    EXPECT_EQ(events[4].kind, HistoryEvent::Kind::Station); // at one time the station's change first
    EXPECT_EQ(events[4].station.state, StationStateValue::Offline);
    EXPECT_EQ(events[5].kind, HistoryEvent::Kind::Removal);
}

TEST_P(RecorderTest, RetainedSetsAndEventsDeliveredAgainAddNoRows) {
    FakeLab lab;
    const auto feed = [&lab](Recorder &rec) {
        lab.attach(rec);
        lab.online("bench-07", T0, false);
        lab.put("bench-07", labDevice("00001a2b", "01A2B3C4", "3/0/0", T1), "", false);
        lab.put("bench-07", labDevice("00001a2c", "01A2B3C5", "4/0/0", T1), "", false);
        lab.whole();
        lab.whole(false); // a reconnect: the same retained set again
        lab.put("bench-07", labDevice("00001a2b", "01A2B3C4", "3/0/0", T1), T1); // a duplicate event
        lab.online("bench-07", T0);
    };
    {
        auto rec = recorder();
        feed(*rec);
        ASSERT_TRUE(rec->flush(10s));
    }
    const int intervals = count("presence"), states = count("station_state"), details = count("device_detail");
    EXPECT_EQ(intervals, 2);
    EXPECT_EQ(states, 1);
    {
        auto rec = recorder(); // a restart: everything delivered once more
        feed(*rec);
        ASSERT_TRUE(rec->flush(10s));
    }
    EXPECT_EQ(count("presence"), intervals);
    EXPECT_EQ(count("station_state"), states);
    EXPECT_EQ(count("device_detail"), details);
    EXPECT_EQ(count("presence WHERE to_time IS NULL"), 2);
}

TEST_P(RecorderTest, WhatChangedWhileNobodyRecordedIsAWindowFromTheLastRecorder) {
    FakeLab lab;
    int64_t firstRunEnded = 0;
    {
        auto rec = recorder();
        lab.attach(*rec);
        lab.online("bench-07", T0, false);
        lab.put("bench-07", labDevice("0000000a", "SER-A", "1/0/0", T1), "", false);
        lab.put("bench-07", labDevice("0000000b", "SER-B", "2/0/0", T1), "", false);
        lab.whole();
        ASSERT_TRUE(rec->flush(10s));
        firstRunEnded = nowSeconds();
    }
    // Meanwhile: B leaves, C comes without telling when, bench-09 appears with D and its time.
    lab.remove("bench-07", "0000000b", "", false);
    lab.put("bench-07", labDevice("0000000c", "SER-C", "3/0/0"), "", false);
    lab.online("bench-09", T2, false);
    lab.put("bench-09", labDevice("0000000d", "SER-D", "1/0/0", T3), "", false);
    std::this_thread::sleep_for(1100ms);
    auto rec = recorder();
    lab.attach(*rec);
    lab.whole();
    ASSERT_TRUE(rec->flush(10s));
    const int64_t wholeSeen = nowSeconds();

    const std::vector<IntervalRow> b = intervalsOf("SER-B");
    ASSERT_EQ(b.size(), 1u);
    ASSERT_TRUE(b[0].to);
    EXPECT_EQ(b[0].to->known, Known::Window);
    ASSERT_TRUE(b[0].to->after);
    EXPECT_GE(*b[0].to->after, firstRunEnded - 1);
    EXPECT_LE(*b[0].to->after, firstRunEnded);
    EXPECT_GT(b[0].to->time, *b[0].to->after);
    EXPECT_LE(b[0].to->time, wholeSeen);

    const std::vector<IntervalRow> c = intervalsOf("SER-C");
    ASSERT_EQ(c.size(), 1u);
    EXPECT_EQ(c[0].from.known, Known::Window);
    EXPECT_EQ(c[0].from.after, b[0].to->after);
    EXPECT_FALSE(c[0].to);

    const std::vector<IntervalRow> d = intervalsOf("SER-D");
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].from.time, at(T3));
    EXPECT_EQ(d[0].from.known, Known::Told);

    const std::vector<IntervalRow> a = intervalsOf("SER-A");
    ASSERT_EQ(a.size(), 1u); // untouched: still the one open interval
    EXPECT_FALSE(a[0].to);
    EXPECT_EQ(a[0].from.known, Known::Told);
}

TEST_P(RecorderTest, ChangesMissedWhileTheBrokerWasAwayAreAWindowFromTheLoss) {
    auto rec = recorder();
    FakeLab lab(*rec);
    lab.online("bench-07", T0, false);
    lab.put("bench-07", labDevice("0000000b", "SER-B", "2/0/0", T1), "", false);
    lab.whole();
    const int64_t lost = nowSeconds();
    lab.lose();
    lab.remove("bench-07", "0000000b", "", false);
    lab.whole(false);
    ASSERT_TRUE(rec->flush(10s));
    const std::vector<IntervalRow> b = intervalsOf("SER-B");
    ASSERT_EQ(b.size(), 1u);
    ASSERT_TRUE(b[0].to);
    EXPECT_EQ(b[0].to->known, Known::Window);
    ASSERT_TRUE(b[0].to->after);
    EXPECT_GE(*b[0].to->after, lost);
    EXPECT_LE(*b[0].to->after, lost + 1);
}

TEST_P(RecorderTest, ADeviceAStationClearsOnItsReturnWentInTheStationsAbsence) {
    auto rec = recorder();
    FakeLab lab(*rec);
    lab.online("bench-07", T0, false);
    lab.put("bench-07", labDevice("0000000b", "SER-B", "2/0/0", T1), "", false);
    lab.whole();
    const int64_t wentOffline = nowSeconds();
    lab.offline("bench-07");
    std::this_thread::sleep_for(1100ms);
    lab.online("bench-07");
    lab.remove("bench-07", "0000000b"); // the returning station clears its topic: no time of its own
    ASSERT_TRUE(rec->flush(10s));
    const std::vector<IntervalRow> b = intervalsOf("SER-B");
    ASSERT_EQ(b.size(), 1u);
    ASSERT_TRUE(b[0].to);
    EXPECT_EQ(b[0].to->known, Known::Window);
    ASSERT_TRUE(b[0].to->after);
    EXPECT_GE(*b[0].to->after, wentOffline);
    EXPECT_LE(*b[0].to->after, wentOffline + 1);
    EXPECT_GE(b[0].to->time, *b[0].to->after + 1);
}

TEST_P(RecorderTest, ASecondRecorderOnTheSameRootIsRefusedAndAnotherRootOnlyOnAServer) {
    auto first = recorder("zuvornsys");
    try {
        recorder("zuvornsys");
        FAIL() << "a second recorder on the same root was let in";
    } catch (const StoreRefused &error) {
        EXPECT_NE(std::string(error.what()).find("another kxsys lab --record"), std::string::npos) << error.what();
    }
    if (GetParam() == Dialect::Sqlite) {
        EXPECT_THROW(recorder("second-lab"), StoreRefused); // one file, one recorder
        return;
    }
    // Two labs in one PostgreSQL database: each its own recorder, its own rows.
    auto second = recorder("second-lab");
    FakeLab one(*first, "zuvornsys"), two(*second, "second-lab");
    one.put("bench-07", labDevice("0000000a", "SER-1", "1/0/0", T1), "", false);
    two.put("bench-07", labDevice("0000000a", "SER-2", "1/0/0", T1), "", false);
    one.whole();
    two.whole();
    ASSERT_TRUE(first->flush(10s));
    ASSERT_TRUE(second->flush(10s));
    const std::vector<IntervalRow> present = reader()->presentIntervals();
    ASSERT_EQ(present.size(), 2u);
    EXPECT_EQ(present[0].root, "second-lab");
    EXPECT_EQ(present[0].detail.serial, "SER-2");
    EXPECT_EQ(present[1].root, "zuvornsys");
    // A second whole of one lab must not close the other lab's intervals.
    two.whole(false);
    ASSERT_TRUE(second->flush(10s));
    EXPECT_EQ(reader()->presentIntervals().size(), 2u);
}

// Schema 1 as the first kxsys history wrote it: station states without a window's start, no views.
std::string schemaOne(Dialect dialect) {
    const std::string integer = dialect == Dialect::Sqlite ? "INTEGER" : "BIGINT";
    const std::string serialKey = dialect == Dialect::Sqlite ? "INTEGER PRIMARY KEY" : "BIGSERIAL PRIMARY KEY";
    return "CREATE TABLE kxsys_history (name TEXT PRIMARY KEY, value TEXT NOT NULL);"
           "CREATE TABLE device_detail (digest " + integer + " PRIMARY KEY, bus TEXT NOT NULL, vendor TEXT NOT NULL, "
           "product TEXT NOT NULL, serial TEXT NOT NULL, location TEXT NOT NULL, vendor_id TEXT NOT NULL, "
           "vendor_name TEXT NOT NULL, product_id TEXT NOT NULL, product_name TEXT NOT NULL, properties TEXT NOT NULL);"
           "CREATE TABLE presence (id " + serialKey + ", root TEXT NOT NULL, station TEXT NOT NULL, "
           "item TEXT NOT NULL, serial TEXT NOT NULL, detail " + integer + " NOT NULL REFERENCES device_detail(digest), "
           "from_time " + integer + " NOT NULL, from_known TEXT NOT NULL, from_after " + integer + ", to_time " + integer +
           ", to_known TEXT, to_after " + integer + ", UNIQUE (station, item, root, from_time));"
           "CREATE UNIQUE INDEX presence_open ON presence (station, item, root) WHERE to_time IS NULL;"
           "CREATE INDEX presence_serial ON presence (serial, from_time);"
           "CREATE INDEX presence_station_end ON presence (station, to_time);"
           "CREATE INDEX presence_from ON presence (from_time);"
           "CREATE INDEX presence_to ON presence (to_time);"
           "CREATE TABLE station_state (id " + serialKey + ", root TEXT NOT NULL, station TEXT NOT NULL, "
           "state TEXT NOT NULL, at_time " + integer + " NOT NULL, known TEXT NOT NULL, "
           "UNIQUE (station, root, at_time, state));"
           "CREATE INDEX station_state_at ON station_state (at_time);"
           "CREATE TABLE recorder (root TEXT PRIMARY KEY, alive " + integer + " NOT NULL);"
           "INSERT INTO kxsys_history VALUES ('format', 'kxsys history'), ('version', '1');"
           "INSERT INTO device_detail VALUES (7, 'pci', 'v', 'p', 'OLD-1', '1/0/0', '', '', '', '', '{}');"
           "INSERT INTO presence (root, station, item, serial, detail, from_time, from_known) VALUES "
           "('zuvornsys', 'bench-07', '0000000a', 'OLD-1', 7, 1766390400, 'told');"
           "INSERT INTO station_state (root, station, state, at_time, known) VALUES "
           "('zuvornsys', 'bench-07', 'online', 1766390400, 'told');";
}

TEST_P(RecorderTest, AnOlderSchemaIsMigratedKeepingItsRows) {
    db->sql(schemaOne(GetParam()));
    EXPECT_THROW(reader(), StoreRefused); // a reader never migrates
    {
        auto rec = recorder();
        FakeLab lab(*rec);
        lab.online("bench-07", "2025-12-22T08:00:00Z", false);
        lab.put("bench-07", labDevice("0000000a", "OLD-1", "1/0/0"), "", false);
        lab.whole();
        ASSERT_TRUE(rec->flush(10s));
    }
    EXPECT_EQ(db->sql("SELECT value FROM kxsys_history WHERE name = 'version'"), "2\n");
    const std::vector<IntervalRow> old = intervalsOf("OLD-1");
    ASSERT_GE(old.size(), 1u);
    EXPECT_EQ(old.back().from.time, 1766390400);
    // the migration knows the station's items: what was there then is found
    EXPECT_EQ(stationAt(*reader(), "bench-07", 1766390400 + 60).devices.size(), 1u);
    EXPECT_EQ(db->sql("SELECT count(*) FROM history_station_changes"), "1\n");
}

TEST_P(RecorderTest, ANewerSchemaOrAForeignDatabaseIsRefusedAndNotWritten) {
    db->sql(schemaOne(GetParam()) + "UPDATE kxsys_history SET value = '3' WHERE name = 'version';");
    const std::string before = db->sql("SELECT count(*) FROM presence");
    std::string sqliteBytes;
    const auto fileBytes = [this] {
        std::ifstream file(db->spec(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), {});
    };
    if (GetParam() == Dialect::Sqlite)
        sqliteBytes = fileBytes();
    try {
        recorder();
        FAIL() << "a newer schema was opened";
    } catch (const StoreRefused &error) {
        EXPECT_NE(std::string(error.what()).find("newer"), std::string::npos) << error.what();
        EXPECT_EQ(std::string(error.what()).find('\n'), std::string::npos);
    }
    EXPECT_THROW(reader(), StoreRefused);
    EXPECT_EQ(db->sql("SELECT count(*) FROM presence"), before);
    if (GetParam() == Dialect::Sqlite) {
        EXPECT_EQ(fileBytes(), sqliteBytes);
        EXPECT_NE(::access((db->spec() + "-wal").c_str(), F_OK), 0);
    }
}

TEST_P(RecorderTest, TablesOfAnotherProgramUnderTheHistorysNamesAreRefused) {
    db->sql("CREATE TABLE presence (who TEXT);");
    EXPECT_THROW(recorder(), StoreRefused);
    EXPECT_EQ(db->sql("SELECT count(*) FROM presence"), "0\n");
}

TEST(RecorderSqliteTest, AFileThatIsNoDatabaseIsRefusedAndLeftAsItWas) {
    const std::string path = testing::testFolder() + "/notes.db";
    std::ofstream(path) << "not a database, a file of notes\n";
    RecordOptions options;
    options.database = path;
    EXPECT_THROW(Recorder(options, "zuvornsys", [](const std::string &) {}), StoreRefused);
    std::ifstream file(path);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), "not a database, a file of notes\n");
}

TEST_P(RecorderTest, KeepDaysDeletesWhatEndedLongAgoAndKeepsEachStationsLastState) {
    const int64_t now = nowSeconds();
    const auto ago = [now](int days) { return isoTime(now - int64_t{days} * 86400); };
    {
        auto rec = recorder();
        FakeLab lab(*rec);
        lab.online("bench-07", ago(50), false);
        lab.whole();
        lab.put("bench-07", labDevice("0000000a", "SER-OLD", "1/0/0"), ago(45));
        lab.remove("bench-07", "0000000a", ago(40));
        lab.put("bench-07", labDevice("0000000b", "SER-NEW", "1/0/0"), ago(5));
        lab.remove("bench-07", "0000000b", ago(4));
        lab.put("bench-07", labDevice("0000000c", "SER-NOW", "1/0/0"), ago(45));
        ASSERT_TRUE(rec->flush(10s));
    }
    auto rec = recorder("zuvornsys", 30);
    ASSERT_TRUE(rec->flush(10s));
    ASSERT_TRUE(rec->flush(10s)); // the pruning runs after a commit
    EXPECT_EQ(said.count("away"), 0u) << (said.lines.empty() ? "" : said.lines[0]);
    EXPECT_TRUE(intervalsOf("SER-OLD").empty());
    EXPECT_EQ(intervalsOf("SER-NEW").size(), 1u);
    EXPECT_EQ(intervalsOf("SER-NOW").size(), 1u); // still present: never pruned
    EXPECT_EQ(count("station_state"), 1);         // the station's last state stays
    EXPECT_EQ(count("device_detail"), 2);         // the pruned interval's detail went with it
}

TEST_P(RecorderTest, TheQueriesAnswerWhatWasWhereAndWhatWentAway) {
    auto rec = recorder();
    FakeLab lab(*rec);
    lab.online("bench-07", T0, false);
    lab.online("bench-12", T0, false);
    lab.whole();
    lab.put("bench-07", labDevice("0000000a", "SER-A", "1/0/0"), T1);
    lab.put("bench-07", labDevice("0000000b", "SER-B", "2/0/0"), T1);
    lab.remove("bench-07", "0000000b", T2);                          // gone for good
    lab.remove("bench-07", "0000000a", T2);
    lab.put("bench-12", labDevice("0000000a", "SER-A", "1/0/0"), T3); // moved: not gone
    lab.offline("bench-12", T3);
    ASSERT_TRUE(rec->flush(10s));
    auto store = reader();

    const StationAt monday = stationAt(*store, "bench-07", at(T1) + 60);
    ASSERT_EQ(monday.devices.size(), 2u);
    EXPECT_EQ(monday.devices[0].item, "0000000a");
    ASSERT_EQ(monday.states.size(), 1u);
    EXPECT_EQ(monday.states[0].state, StationStateValue::Online);
    EXPECT_TRUE(stationAt(*store, "bench-07", at(T2)).devices.empty()); // removed at T2: not there at T2
    EXPECT_EQ(stationAt(*store, "bench-12", at(T3)).states[0].state, StationStateValue::Offline);

    const std::vector<IntervalRow> gone = store->goneSince(0);
    ASSERT_EQ(gone.size(), 1u);
    EXPECT_EQ(gone[0].detail.serial, "SER-B");
    EXPECT_TRUE(store->goneSince(at(T2) + 1).empty());

    const std::vector<HistoryEvent> window = store->eventsBetween(at(T2), at(T3));
    ASSERT_EQ(window.size(), 4u); // two removals, the arrival on bench-12, bench-12 offline
    EXPECT_EQ(window[0].kind, HistoryEvent::Kind::Removal);
    EXPECT_EQ(window[2].kind, HistoryEvent::Kind::Station); // at T3 the station's change comes first
    EXPECT_EQ(window[3].kind, HistoryEvent::Kind::Arrival);

    const Json json = deviceHistoryJson(deviceHistory(*store, std::string("SER-A"), std::nullopt, std::nullopt),
                                        std::string("SER-A"), std::nullopt);
    ASSERT_EQ(json["intervals"].size(), 2u);
    EXPECT_EQ(json["intervals"][0]["station"], "bench-12");
    EXPECT_EQ(json["intervals"][0]["to"], (Json{{"time", nullptr}, {"known", "present"}}));
    EXPECT_EQ(json["intervals"][1]["to"], (Json{{"time", T2}, {"known", "told"}}));
    EXPECT_EQ(json["intervals"][0]["properties"]["kTagVendorId"], 7546);
    EXPECT_EQ(json["differences"][0]["property"], "station");
    EXPECT_EQ(json["device"]["item"], "0000000a");
}

// The database away under a running recorder: the PostgreSQL server stopped, or the SQLite
// file's disk full (a small file system of its own, filled up).
class DatabaseAwayTest : public RecorderTest {
protected:
    void SetUp() override {
        RecorderTest::SetUp();
        if (GetParam() != Dialect::Sqlite)
            return;
        mounted = testing::testFolder();
        if (::mount("tmpfs", mounted.c_str(), "tmpfs", 0, "size=1m") != 0) {
            mounted.clear();
            GTEST_SKIP() << "cannot mount a small file system here (needs root)";
        }
        path = mounted + "/history.db";
    }
    void TearDown() override {
        if (!mounted.empty())
            ::umount2(mounted.c_str(), MNT_DETACH);
    }
    std::unique_ptr<Recorder> onAwayableDatabase(size_t backlog = kBacklogLimit) {
        if (GetParam() != Dialect::Sqlite)
            return recorder("zuvornsys", std::nullopt, backlog);
        RecordOptions options;
        options.database = path;
        options.commitInterval = 50ms;
        options.backlogLimit = backlog;
        return std::make_unique<Recorder>(options, "zuvornsys", said.sink());
    }
    void takeAway() {
        if (GetParam() == Dialect::Sqlite)
            testing::shell("dd if=/dev/zero of=" + mounted + "/fill bs=4k 2>/dev/null || true");
        else
            testing::PostgresServer::instance().stop();
    }
    void bringBack() {
        if (GetParam() == Dialect::Sqlite)
            ::unlink((mounted + "/fill").c_str());
        else
            testing::PostgresServer::instance().start();
    }
    std::unique_ptr<HistoryStore> awayReader() {
        return openHistoryStore(parseHistoryDatabase(GetParam() == Dialect::Sqlite ? path : db->spec()),
                                StoreMode::Read);
    }
    std::string mounted, path;
};

TEST_P(DatabaseAwayTest, TheChangesAreKeptAndWrittenWhenItIsBack) {
    auto rec = onAwayableDatabase();
    FakeLab lab(*rec);
    lab.online("bench-07", T0, false);
    lab.whole();
    ASSERT_TRUE(rec->flush(10s));
    takeAway();
    for (int i = 0; i < 20; ++i)
        lab.put("bench-07", labDevice("1000000" + std::to_string(i % 10), "SER-AWAY-" + std::to_string(i), "1/0/0"),
                isoTime(at(T2) + i));
    EXPECT_FALSE(rec->flush(500ms));
    EXPECT_EQ(said.count("is away"), 1u);
    bringBack();
    ASSERT_TRUE(rec->flush(60s));
    EXPECT_EQ(said.count("is away"), 1u) << "said once per outage";
    EXPECT_EQ(said.count("is back"), 1u);
    rec.reset();
    auto store = awayReader();
    for (int i = 0; i < 20; ++i) {
        const std::vector<IntervalRow> rows = store->intervalsOfSerial("SER-AWAY-" + std::to_string(i));
        ASSERT_EQ(rows.size(), 1u) << i;
        EXPECT_EQ(rows[0].from.time, at(T2) + i);
        EXPECT_EQ(rows[0].from.known, Known::Told);
        EXPECT_EQ(rows[0].to.has_value(), i < 10); // each item's later device replaced the earlier
    }
}

TEST_P(DatabaseAwayTest, PastItsBoundTheRecorderRecordsAWindowInsteadOfInventing) {
    auto rec = onAwayableDatabase(8);
    FakeLab lab(*rec);
    lab.online("bench-07", T0, false);
    lab.put("bench-07", labDevice("0000000a", "SER-A", "1/0/0", T1), "", false);
    lab.whole();
    ASSERT_TRUE(rec->flush(10s));
    takeAway();
    const int64_t awaySince = nowSeconds();
    lab.remove("bench-07", "0000000a", T2);
    for (int i = 0; i < 30; ++i)
        lab.put("bench-07", labDevice("0000001" + std::to_string(i % 10), "SER-N" + std::to_string(i), "1/0/0"),
                isoTime(at(T2) + i));
    bringBack();
    ASSERT_TRUE(rec->flush(60s));
    rec.reset();
    auto store = awayReader();
    const std::vector<IntervalRow> a = store->intervalsOfSerial("SER-A");
    ASSERT_EQ(a.size(), 1u);
    ASSERT_TRUE(a[0].to);
    EXPECT_EQ(a[0].to->known, Known::Window) << "its told removal went with the backlog";
    ASSERT_TRUE(a[0].to->after);
    EXPECT_GE(*a[0].to->after, awaySince - 1);
    // Every device the lab holds has its one open interval.
    EXPECT_EQ(store->presentIntervals().size(), 10u);
}

// Between commits the recorder writes what comes into an open transaction; changes dropped past
// the bound after they went in must leave with it, and the lab's whole take their place.
TEST_P(RecorderTest, PastItsBoundTheChangesWrittenBeforeTheCommitGoWithTheBacklog) {
    std::mutex mutex;
    std::condition_variable committed;
    int commits = 0;
    RecordOptions options;
    options.database = db->spec();
    options.commitInterval = 1s;
    options.backlogLimit = 8;
    Recorder rec(options, "zuvornsys", said.sink(), [&](size_t, std::chrono::steady_clock::time_point) {
        std::lock_guard<std::mutex> lock(mutex);
        ++commits;
        committed.notify_all();
    });
    FakeLab lab(rec);
    lab.online("bench-07", T0, false);
    lab.whole();
    ASSERT_TRUE(rec.flush(10s));
    // Right after a commit of the beat: the next is an interval away.
    lab.put("bench-07", labDevice("00000100", "SER-BEAT", "1/0/0"), T1);
    std::unique_lock<std::mutex> lock(mutex);
    const int before = commits;
    ASSERT_TRUE(committed.wait_for(lock, 5s, [&] { return commits > before; }));
    const int beat = commits;
    lock.unlock();
    for (int i = 0; i < 5; ++i)
        lab.put("bench-07", labDevice("0000020" + std::to_string(i), "SER-DROP-" + std::to_string(i), "1/0/0"),
                isoTime(at(T2) + i));
    std::this_thread::sleep_for(300ms); // written into the open transaction, in steps
    for (int i = 5; i < 10; ++i)
        lab.put("bench-07", labDevice("0000020" + std::to_string(i), "SER-DROP-" + std::to_string(i), "1/0/0"),
                isoTime(at(T2) + i));
    lock.lock();
    const bool noCommitBetween = commits == beat;
    lock.unlock();
    ASSERT_TRUE(rec.flush(10s));
    ASSERT_TRUE(noCommitBetween) << "a commit came before the bound was passed: the case did not happen";
    auto store = reader();
    for (int i = 0; i < 5; ++i) {
        const std::vector<IntervalRow> rows = store->intervalsOfSerial("SER-DROP-" + std::to_string(i));
        ASSERT_EQ(rows.size(), 1u) << i;
        EXPECT_FALSE(rows[0].to) << i;
        EXPECT_EQ(rows[0].from.known, Known::Window) << i << ": its told arrival went with the backlog";
    }
    EXPECT_EQ(store->presentIntervals().size(), 11u); // every device the lab holds, once
}

TEST_P(RecorderTest, KilledMidBurstAndStartedAgainTheDatabaseIsConsistent) {
    int progress[2];
    ASSERT_EQ(::pipe(progress), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(progress[0]);
        try {
            auto rec = recorder();
            FakeLab lab(*rec);
            lab.online("bench-07", T0, false);
            lab.whole();
            for (int i = 0;; ++i) {
                const std::string item = "2000000" + std::to_string(i % 10);
                if (i % 3 == 2)
                    lab.remove("bench-07", item, isoTime(at(T1) + i));
                else
                    lab.put("bench-07", labDevice(item, "SER-K" + std::to_string(i), "1/0/0"), isoTime(at(T1) + i));
                if (i % 100 == 0 && ::write(progress[1], &i, sizeof i) < 0)
                    break;
                std::this_thread::sleep_for(100us);
            }
        } catch (...) {
        }
        ::_exit(3);
    }
    ::close(progress[1]);
    int done = 0;
    while (done < 3000 && ::read(progress[0], &done, sizeof done) == sizeof done) {
    }
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(progress[0]);
    ASSERT_TRUE(WIFSIGNALED(status));

    EXPECT_GT(count("presence"), 0);
    if (GetParam() == Dialect::Sqlite) {
        EXPECT_EQ(db->sql("PRAGMA integrity_check"), "ok\n");
    }
    EXPECT_EQ(count("presence WHERE to_time < from_time"), 0);
    // Started again with the lab as it is now: exactly its devices are open.
    auto rec = recorder();
    FakeLab lab(*rec);
    lab.online("bench-07", T0, false);
    lab.put("bench-07", labDevice("20000001", "SER-FINAL-1", "1/0/0"), "", false);
    lab.put("bench-07", labDevice("20000004", "SER-FINAL-4", "1/0/0"), "", false);
    lab.whole();
    ASSERT_TRUE(rec->flush(10s));
    EXPECT_EQ(db->sql("SELECT item FROM presence WHERE to_time IS NULL ORDER BY item"), "20000001\n20000004\n");
    EXPECT_EQ(count("presence WHERE to_known = 'window' AND to_after IS NULL"), 0);
}

INSTANTIATE_TEST_SUITE_P(Dialects, DatabaseAwayTest, ::testing::Values(Dialect::Sqlite, Dialect::Postgres),
                         [](const ::testing::TestParamInfo<Dialect> &info) {
                             return info.param == Dialect::Sqlite ? "Sqlite" : "Postgres";
                         });
INSTANTIATE_TEST_SUITE_P(Dialects, RecorderTest, ::testing::Values(Dialect::Sqlite, Dialect::Postgres),
                         [](const ::testing::TestParamInfo<Dialect> &info) {
                             return info.param == Dialect::Sqlite ? "Sqlite" : "Postgres";
                         });

} // namespace
} // namespace kxsys::lab::record
